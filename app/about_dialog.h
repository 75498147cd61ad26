#pragma once
// The About dialog TF_about with its waving Russian flag and gradient title.
#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace trv {

// A white-blue-red flag waving as a sine wave that moves one step every Interval ms.
class RussianFlag : public QWidget
{
    Q_OBJECT
public:
    explicit RussianFlag(QWidget *parent = nullptr);

    int Interval() const { return timer_.interval(); }
    int Amp() const { return amp_; }
    int WaveLen() const { return waveLen_; }
    void setInterval(int ms) { timer_.setInterval(ms); }
    void setAmp(int px)
    {
        amp_ = px;
        update();
    }
    void setWaveLen(int px)
    {
        waveLen_ = px;
        update();
    }

    bool isWaving() const { return timer_.isActive(); }
    void startWaving() { timer_.start(); }
    void stopWaving() { timer_.stop(); }
    int phase() const { return phase_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer timer_;
    int amp_ = 10;
    int waveLen_ = 100;
    int phase_ = 0; // pixels the wave has travelled
};

// A caption painted over a horizontal colour gradient.
class GradientLabel : public QLabel
{
    Q_OBJECT
public:
    explicit GradientLabel(const QString &text, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

class TF_about : public QDialog
{
    Q_OBJECT
public:
    explicit TF_about(QWidget *parent = nullptr);

    RussianFlag *flag() const { return flag_; }

protected:
    void showEvent(QShowEvent *event) override;
    void done(int r) override;

private:
    RussianFlag *flag_;
};

} // namespace trv
