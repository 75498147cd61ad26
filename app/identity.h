#pragma once
// How the program names itself to the desktop. The window system gets the program's name as the
// window class ("trv"); the captions of windows and message boxes stay exactly their own texts
// ("Ведение данных о командировках", "Ошибка"), with nothing appended.
namespace trv {

// Sets the application's name; call once, right after the application object exists.
void setApplicationIdentity();

} // namespace trv
