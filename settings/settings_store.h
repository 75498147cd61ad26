#pragma once
// The twenty keys of section "Param" of trv.ini, declared once with their kinds, and the one
// owner of the settings file and the in-memory values for the run.
#include "platform/atomic_file.h"
#include "platform/ini.h"
#include "settings/settings.h"

#include <QString>
#include <QStringView>

#include <span>
#include <variant>

namespace trv {

enum class SettingKind { Text, Integer, Flag };

// One key: its name in the file and the value it fills. The kind follows from the member's type,
// the default from the member's initialiser in Settings.
struct SettingKey
{
    QStringView name;
    std::variant<QString Settings::*, int Settings::*, bool Settings::*> member;

    SettingKind kind() const { return SettingKind(member.index()); }
    // The value of this key in `s`, as it is written to the file ("1"/"0" for flags).
    QString text(const Settings &s) const;
};

// Every key, in the order the file is written.
std::span<const SettingKey> settingKeys();
const SettingKey *findSettingKey(QStringView name);

QString settingsSection(); // "Param"

class SettingsStore
{
public:
    // The settings file of the program: dataRoot() + "trv.ini".
    static QString defaultPath();

    explicit SettingsStore(const QString &iniPath = defaultPath());

    const QString &path() const { return ini_.path(); }
    IniFile &ini() { return ini_; }

    // Reads the file (once; it is kept for the run) and every key into its value, with the
    // defaults for what is missing or unreadable. Returns false when the file exists but could
    // not be read; loadError() then says why, and the file will not be overwritten.
    bool load();
    const QString &loadError() const { return ini_.loadError(); }

    Settings &values() { return values_; }
    const Settings &values() const { return values_; }

    // Writes all twenty keys, in table order, in one replacement of the file: either every key
    // is written or (on failure) the file stays as it was.
    SaveResult saveAll();

    // Writes the counter `num` (at program end, also when ending on a signal). Calling it again
    // with the counter unchanged writes nothing and succeeds.
    SaveResult saveNum();

    // The number for a newly numbered trip: returns `num` and advances it by one.
    int takeNextNumber();

private:
    IniFile ini_;
    Settings values_;
    bool numSaved_ = false;
    int savedNum_ = 0;
};

} // namespace trv
