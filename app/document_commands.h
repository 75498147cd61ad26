#pragma once
// The trip documents' commands of the menu "Командировки", the trip list's pop-up and the
// toolbar: printing the certificates and orders of the selected trips, and showing the
// certificate, the order(s) or the service assignment of the selection.
#include <QObject>

#include <memory>

class QWidget;

namespace trv {

class CommandSet;
class Messages;
class TF_fr;
class Tables;
class TripDocuments;
class TripListView;

class DocumentCommands : public QObject
{
    Q_OBJECT
public:
    // The commands take their trips from `list` and their documents from `host`; `owner` owns
    // the previews.
    DocumentCommands(CommandSet &commands, Tables &tables, Messages &messages, TF_fr &host, TripListView &list,
                     QWidget *owner);
    ~DocumentCommands() override;

    // The documents logic (tests point its printer at a file).
    TripDocuments &documents() const { return *documents_; }

private:
    std::unique_ptr<TripDocuments> documents_;
};

} // namespace trv
