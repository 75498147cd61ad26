#include "settings/settings_store.h"

#include "platform/app_paths.h"

#include <array>
#include <limits>

using namespace Qt::StringLiterals;

namespace trv {
namespace {

template<class... F> struct Overload : F...
{
    using F::operator()...;
};
template<class... F> Overload(F...) -> Overload<F...>;

const std::array<SettingKey, 20> keyTable{{
    {u"pname", &Settings::pname},
    {u"dolgn", &Settings::dolgn},
    {u"fio", &Settings::fio},
    {u"srok", &Settings::srok},
    {u"param_tema", &Settings::param_tema},
    {u"use_9a", &Settings::use_9a},
    {u"auto", &Settings::autoNum},
    {u"num", &Settings::num},
    {u"cur_date", &Settings::cur_date},
    {u"auto_vib", &Settings::auto_vib},
    {u"vib_is", &Settings::vib_is},
    {u"vib_dolgn", &Settings::vib_dolgn},
    {u"vib_fio", &Settings::vib_fio},
    {u"rsp_is", &Settings::rsp_is},
    {u"rsp_dolg", &Settings::rsp_dolg},
    {u"rsp_fio", &Settings::rsp_fio},
    {u"osn", &Settings::osn},
    {u"copy_auto", &Settings::copy_auto},
    {u"copy_gen", &Settings::copy_gen},
    {u"copy_dir", &Settings::copy_dir},
}};

static_assert(int(SettingKind::Text) == 0 && int(SettingKind::Integer) == 1 && int(SettingKind::Flag) == 2,
              "SettingKind follows the order of SettingKey::member's alternatives");

} // namespace

QString SettingKey::text(const Settings &s) const
{
    return std::visit(Overload{
                          [&](QString Settings::*m) { return s.*m; },
                          [&](int Settings::*m) { return QString::number(s.*m); },
                          [&](bool Settings::*m) { return s.*m ? u"1"_s : u"0"_s; },
                      },
                      member);
}

std::span<const SettingKey> settingKeys()
{
    return keyTable;
}

const SettingKey *findSettingKey(QStringView name)
{
    for (const SettingKey &k : keyTable)
        if (k.name.compare(name, Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

QString settingsSection()
{
    return u"Param"_s;
}

QString SettingsStore::defaultPath()
{
    return dataRoot() + u"trv.ini"_s;
}

SettingsStore::SettingsStore(const QString &iniPath)
    : ini_(iniPath)
{
}

bool SettingsStore::load()
{
    const bool ok = ini_.load();
    const Settings defaults;
    const QString section = settingsSection();
    for (const SettingKey &k : keyTable) {
        std::visit(Overload{
                       [&](QString Settings::*m) { values_.*m = ini_.readString(section, k.name, defaults.*m); },
                       [&](int Settings::*m) { values_.*m = ini_.readInteger(section, k.name, defaults.*m); },
                       [&](bool Settings::*m) { values_.*m = ini_.readBool(section, k.name, defaults.*m); },
                   },
                   k.member);
    }
    numSaved_ = false;
    return ok;
}

SaveResult SettingsStore::saveAll()
{
    QList<IniFile::Entry> entries;
    entries.reserve(qsizetype(keyTable.size()));
    for (const SettingKey &k : keyTable)
        entries.append({k.name.toString(), k.text(values_)});
    SaveResult r = ini_.writeStrings(settingsSection(), entries);
    if (r) {
        numSaved_ = true;
        savedNum_ = values_.num;
    }
    return r;
}

SaveResult SettingsStore::saveNum()
{
    if (numSaved_ && savedNum_ == values_.num) {
        SaveResult r;
        r.ok = true;
        return r;
    }
    SaveResult r = ini_.writeInteger(settingsSection(), u"num", values_.num);
    if (r) {
        numSaved_ = true;
        savedNum_ = values_.num;
    }
    return r;
}

int SettingsStore::takeNextNumber()
{
    const int n = values_.num;
    if (n < std::numeric_limits<int>::max())
        ++values_.num;
    return n;
}

} // namespace trv
