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
    // `owner` owns the previews.
    DocumentCommands(CommandSet &commands, Tables &tables, Messages &messages, QWidget *owner);
    ~DocumentCommands() override;

    // The report host (created after the settings dialog) and the trip list the commands take
    // their trips from; the four commands are enabled once both are there.
    void setReportHost(TF_fr *host);
    void setTripList(TripListView *list);

    // The documents logic, once the report host is there (tests point its printer at a file).
    TripDocuments *documents() const { return documents_.get(); }

private:
    void updateAvailable();

    CommandSet &commands_;
    Tables &tables_;
    Messages &messages_;
    QWidget *owner_;
    TripListView *list_ = nullptr;
    std::unique_ptr<TripDocuments> documents_;
};

} // namespace trv
