#pragma once

// Ctrl-C (SIGINT) or SIGTERM during an archive reading acts as Esc does in
// the program: the reading stops once the current answer is stored. A second
// signal ends the command at once (the handler resets itself).

#include <QString>
#include <QStringList>
#include <csignal>

#include "Output.h"
#include "common/ArchiveReading.h"
#include "common/MessageKind.h"

namespace zmkctl {

class InterruptAsEsc {
public:
    InterruptAsEsc() {
        Signal() = 0;
        struct sigaction action {};
        action.sa_handler = Note;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND | SA_RESTART;
        sigaction(SIGINT, &action, &oldInt_);
        sigaction(SIGTERM, &action, &oldTerm_);
    }
    ~InterruptAsEsc() {
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
    }
    InterruptAsEsc(const InterruptAsEsc&) = delete;
    InterruptAsEsc& operator=(const InterruptAsEsc&) = delete;
    static bool Interrupted() { return Signal() != 0; }

private:
    static volatile std::sig_atomic_t& Signal() {
        static volatile std::sig_atomic_t signal = 0;
        return signal;
    }
    static void Note(int signal) { Signal() = signal; }

    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
};

// Two lines of a message on one, the second left out when empty.
inline QString Lines(const QString& a, const QString& b) {
    return b.isEmpty() ? a : a + QLatin1Char(' ') + b;
}

// A message of the program as one line: the lines its window shows,
// trimmed, the blank ones left out.
inline QString MessageLine(zmk::MessageKind kind, const QString& line1, const QString& line2) {
    const zmk::MessageLook look = zmk::MessageLookFor(kind, line1, line2);
    QStringList lines;
    for (const QString& l : {look.Line1, look.Line2, look.Line3})
        if (!l.trimmed().isEmpty()) lines << l.trimmed();
    return lines.join(QLatin1Char(' '));
}

// The message as one line on stderr.
inline void PrintMessage(zmk::MessageKind kind, const QString& line1, const QString& line2) {
    err() << MessageLine(kind, line1, line2) << Qt::endl;
}

// An archive reading's dialogue on the console: its messages and status
// texts to stderr, Ctrl-C as Esc (InterruptAsEsc must be in place).
// Dialogue is the reader's dialogue interface.
template <class Dialogue>
class ConsoleDialogue : public Dialogue {
public:
    void ShowMessage(zmk::MessageKind kind, const QString& line1, const QString& line2) override {
        PrintMessage(kind, line1, line2);
    }
    void ShowStatus(const QString& text) override {
        if (!text.isEmpty()) err() << text << Qt::endl;
    }
    void ProcessEvents() override {
        if (InterruptAsEsc::Interrupted()) zmk::ArchiveReading().AbortRequested = true;
    }
};

}  // namespace zmkctl
