// Coalesces many change signals into one queued call: a view connects
// Zustand::geaendert to vormerken() and refreshes once per event-loop turn.
//
//   auffrischung_ = new Sammelruf(this, [this] { auffrischen(); });
//   connect(&z, &Zustand::geaendert, auffrischung_, &Sammelruf::vormerken);
#pragma once

#include <QMetaObject>
#include <QObject>

#include <functional>

class Sammelruf : public QObject {
public:
    Sammelruf(QObject* eltern, std::function<void()> tun) : QObject(eltern), tun_(std::move(tun)) {}

    // Schedules one queued call unless one is pending.
    void vormerken()
    {
        if (ausstehend_)
            return;
        ausstehend_ = true;
        QMetaObject::invokeMethod(this, [this] { ausfuehren(); }, Qt::QueuedConnection);
    }
    // Whether a call is pending.
    bool ausstehend() const { return ausstehend_; }

private:
    void ausfuehren()
    {
        if (!ausstehend_)
            return;
        ausstehend_ = false;
        if (tun_)
            tun_();
    }

    std::function<void()> tun_;
    bool ausstehend_ = false;
};
