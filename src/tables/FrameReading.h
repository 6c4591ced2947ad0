#pragma once

// One line that says what a frame of the exchange is: the function and
// what it asks for (table and fields, archive and period, the clock
// correction), and for an answer its outcome: carried out, the controller's
// result code with its text, or what is wrong with the frame (the link
// status the engine gives it). Credentials are never part of a reading.
//
// An answer is read against the request it follows, which the reader
// remembers from the last request it was shown; feed it every frame of the
// exchange in order. ReadAfter reads one frame against a given request, for
// views that keep the frames and read them out of order.

#include <QString>
#include <cstdint>

namespace zmk {

// The name of a function code, "Функция N" for a code the program never sends.
QString FunctionName(int code);
// The function codes the program sends, in order.
const int* SentFunctionCodes(int* count);
// The function code a frame belongs to: a request's own, an answer's
// without the answer bit; -1 for a frame too short to have one.
int FrameFunction(const uint8_t* bytes, int count);

class FrameReader {
public:
    QString Read(bool sent, const uint8_t* bytes, int count);
    // Reads the frame with `requestCode` as the function of the request it
    // follows (-1 when unknown: an answer is then read by its own code).
    static QString ReadAfter(bool sent, const uint8_t* bytes, int count, int requestCode);

private:
    int requestCode_ = -1;
};

}  // namespace zmk
