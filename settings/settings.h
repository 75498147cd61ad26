#pragma once
// The organisation-wide settings: one in-memory value per key of section "Param" of trv.ini.
// The other subsystems read these values and never the file.
#include <QString>

namespace trv {

struct Settings
{
    QString pname;          // organisation name
    QString dolgn;          // head's position
    QString fio;            // head's initials and surname
    int srok = 730;         // days a trip is kept
    bool param_tema = true; // "темы " before the topic on the order
    bool use_9a = false;    // group order form No. Т-9а
    bool autoNum = false;   // key "auto": a new trip gets the number `num`
    int num = 1;            // the number the next automatically numbered trip receives
    bool cur_date = false;  // today's date as the certificate date
    bool auto_vib = false;  // fill the departure mark
    QString vib_is;
    QString vib_dolgn;
    QString vib_fio;
    bool rsp_is = false; // department head on the service assignment
    QString rsp_dolg;
    QString rsp_fio;
    QString osn;                               // basis on the service assignment
    bool copy_auto = false;                    // back up when the program closes
    int copy_gen = 10;                         // backup generations kept
    QString copy_dir = QStringLiteral("A:\\"); // backup folder
};

} // namespace trv
