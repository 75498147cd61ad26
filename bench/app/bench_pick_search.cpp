// The pick-lists' search as the clerk types, with 10,000 entries: one key press in a pick-only
// list (the search over every entry and the entry shown), and the first search after the list
// was filled (the entries read once).
#include "bench/common.h"
#include "platform/widgets/search_combo.h"

#include <QApplication>
#include <QKeyEvent>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kEntries = 10000;

QStringList places()
{
    QStringList out;
    out.reserve(kEntries);
    for (int i = 0; i < kEntries; ++i)
        out.append(
            u"Российская Федерация, Область № %1, г. Населенный пункт %2, ул. Заводская, %3"_s.arg(i % 89).arg(i).arg(
                i % 120));
    return out;
}

void key(QWidget *w, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
}

// A search typed key by key from the first entry, whose text only the last entry holds: every
// key looks at every entry. Eleven keys an iteration.
void pickListKey(benchmark::State &state)
{
    trv::SearchComboBox cb;
    cb.addItems(places());
    cb.show();
    const QString typed = u"пункт 9999,"_s;
    for (auto _ : state) {
        cb.setCurrentIndex(0);
        for (QChar c : typed)
            key(&cb, QString(c));
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&cb, &esc);
    }
    state.counters["seconds_per_key"] = benchmark::Counter(double(state.iterations()) * double(typed.size()),
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(std::to_string(cb.count()) + " entries, found: " + cb.currentText().right(30).toStdString());
}

// A whole search typed from the start, the first key reading the entries anew.
void pickListFirstSearch(benchmark::State &state)
{
    trv::SearchComboBox cb;
    const QStringList texts = places();
    cb.show();
    for (auto _ : state) {
        state.PauseTiming();
        cb.clear();
        cb.addItems(texts);
        state.ResumeTiming();
        for (QChar c : u"пункт 9999,"_s)
            key(&cb, QString(c));
    }
    state.SetLabel(std::to_string(cb.count()) + " entries, found: " + cb.currentText().right(30).toStdString());
}

} // namespace

BENCHMARK(pickListKey)->Unit(benchmark::kMicrosecond);
BENCHMARK(pickListFirstSearch)->Unit(benchmark::kMillisecond);
