#include "tables/FrameReading.h"

#include <algorithm>
#include <iterator>

#include "link/ControllerLink.h"
#include "link/Frame.h"
#include "tables/Catalogue.h"

namespace zmk {

namespace {

constexpr int LengthAt = 2;
constexpr int FunctionAt = 3;
constexpr int BodyAt = 4;
constexpr int CredentialsSize = 16;
constexpr uint8_t AnswerBit = 0x80;

struct FunctionInfo {
    int code;
    const char* name;
};
const FunctionInfo Functions[] = {
    {1, "Чтение таблицы"},
    {2, "Запись в таблицу"},
    {7, "Чтение архива сообщений по индексу"},
    {8, "Чтение архива сообщений за период"},
    {12, "Коррекция времени"},
    {14, "Чтение архива 5-мин. данных"},
    {15, "Чтение архива часовых данных"},
    {16, "Чтение архива суточных данных"},
    {25, "Сброс энергонезависимых данных"},
    {32, "Функция 32"},
    {33, "Функция 33"},
};

const int SentCodes[] = {1, 2, 7, 8, 12, 14, 15, 16, 25, 32, 33};

// The body of the frame, from byte 4 up to the checksum (or to the end of
// a frame cut short); empty when the frame has no body.
struct Body {
    const uint8_t* data = nullptr;
    int size = 0;
};

Body BodyOf(const uint8_t* bytes, int count) {
    if (count <= BodyAt) return {};
    const int declared = bytes[LengthAt];
    const int end = declared >= MinAnswerLength && declared <= count ? declared - 2 : count;
    return {bytes + BodyAt, std::max(end - BodyAt, 0)};
}

QString TableText(int table) {
    const QString name = TableName(table).trimmed();
    return name.isEmpty() ? QStringLiteral("таблица %1").arg(table) : QStringLiteral("таблица %1 «%2»").arg(table).arg(name);
}

// Table, first field and field count at `at` in the body.
QString TableRange(const Body& b, int at) {
    if (b.size < at + 3) return QStringLiteral("неполный запрос");
    const int table = b.data[at], first = b.data[at + 1], fields = b.data[at + 2];
    QString text = TableText(table);
    if (fields == 1) return text + QStringLiteral(", поле %1").arg(first);
    return text + QStringLiteral(", поля %1..%2").arg(first).arg(first + fields - 1);
}

// A date of the controller: year - 2000, month, day, then as many of hour,
// minute and second as `size` holds.
QString DateText(const uint8_t* p, int size) {
    QString text = QStringLiteral("%1.%2.%3")
                       .arg(p[2], 2, 10, QLatin1Char('0'))
                       .arg(p[1], 2, 10, QLatin1Char('0'))
                       .arg(2000 + p[0]);
    if (size >= 4) text += QStringLiteral(" %1:%2").arg(p[3], 2, 10, QLatin1Char('0')).arg(size >= 5 ? p[4] : 0, 2, 10, QLatin1Char('0'));
    if (size >= 6) text += QStringLiteral(":%1").arg(p[5], 2, 10, QLatin1Char('0'));
    return text;
}

QString EventArchiveName(int kind) {
    switch (kind) {
    case 0: return QStringLiteral("Диагностические сообщения");
    case 1: return QStringLiteral("Сообщения о вмешательствах оператора");
    default: return QStringLiteral("архив %1").arg(kind);
    }
}

QString AnalyserName(int analyser) {
    switch (analyser) {
    case 0: return QStringLiteral("хроматограф");
    case 1: return QStringLiteral("влагомер");
    default: return QStringLiteral("анализатор %1").arg(analyser);
    }
}

QString RequestDetails(int code, const Body& b) {
    switch (code) {
    case 1:
        return TableRange(b, 1);  // after the leading byte
    case 2:
        return TableRange(b, CredentialsSize + 1);
    case 7:
        if (b.size < 7) return QStringLiteral("неполный запрос");
        return QStringLiteral("%1, с записи %2, записей %3")
            .arg(EventArchiveName(b.data[1]))
            .arg(uint32_t(b.data[2]) | uint32_t(b.data[3]) << 8 | uint32_t(b.data[4]) << 16 | uint32_t(b.data[5]) << 24)
            .arg(b.data[6]);
    case 8:
        if (b.size < 15) return QStringLiteral("неполный запрос");
        return QStringLiteral("%1, %2 – %3, страница %4")
            .arg(EventArchiveName(b.data[1]), DateText(b.data + 3, 6), DateText(b.data + 9, 6))
            .arg(b.data[2]);
    case 12: {
        if (b.size < CredentialsSize + 2) return QStringLiteral("неполный запрос");
        const int16_t c = int16_t(uint16_t(b.data[CredentialsSize]) | uint16_t(b.data[CredentialsSize + 1]) << 8);
        return QStringLiteral("на %1 с").arg(c);
    }
    case 14:
    case 15:
    case 16: {
        const int dateSize = code == 14 ? 5 : code == 15 ? 4 : 3;
        if (b.size < 3 + 2 * dateSize) return QStringLiteral("неполный запрос");
        return QStringLiteral("%1, %2 – %3")
            .arg(AnalyserName(b.data[2]), DateText(b.data + 3, dateSize), DateText(b.data + 3 + dateSize, dateSize));
    }
    default:
        return {};
    }
}

QString WithDetails(const QString& head, const QString& details) {
    return details.isEmpty() ? head : head + QStringLiteral(": ") + details;
}

QString AnswerReading(const uint8_t* bytes, int count, int requestCode) {
    const int own = bytes[FunctionAt] & ~AnswerBit;
    const int code = requestCode >= 0 ? requestCode : own;
    const QString head = QStringLiteral("Ответ, ") + FunctionName(code);
    const int declared = count > LengthAt ? bytes[LengthAt] : 0;
    if (bytes[0] != AnswerStart || declared < MinAnswerLength || declared > count)
        return head + QStringLiteral(". ") + ControllerLink::PlainStatusText(LinkStatus::ByteGap);
    const LinkStatus status = CheckAnswer(bytes, uint8_t(code));
    if (status == LinkStatus::Refused) {
        const int result = bytes[BodyAt];
        return head + QStringLiteral(". Код ответа %1: %2").arg(result).arg(ControllerLink::ResultCodeText(result));
    }
    if (status != LinkStatus::Ok)
        return head + QStringLiteral(". ") + ControllerLink::PlainStatusText(status);
    const Body b = BodyOf(bytes, count);
    QString details;
    if (code == 1 || code == 2) details = TableRange(b, 1);
    else if (b.size > 1) details = QStringLiteral("данных %1 байт").arg(b.size - 1);
    return WithDetails(head + QStringLiteral(". ") + ControllerLink::PlainStatusText(LinkStatus::Ok), details);
}

}  // namespace

QString FunctionName(int code) {
    for (const FunctionInfo& f : Functions)
        if (f.code == code) return QString::fromUtf8(f.name);
    return QStringLiteral("Функция %1").arg(code);
}

const int* SentFunctionCodes(int* count) {
    *count = int(std::size(SentCodes));
    return SentCodes;
}

int FrameFunction(const uint8_t* bytes, int count) {
    if (count <= FunctionAt) return -1;
    return bytes[0] == AnswerStart ? bytes[FunctionAt] & ~AnswerBit : bytes[FunctionAt];
}

QString FrameReader::ReadAfter(bool sent, const uint8_t* bytes, int count, int requestCode) {
    if (count <= FunctionAt) return QStringLiteral("Неполный кадр");
    if (!sent) return AnswerReading(bytes, count, requestCode);
    const int code = bytes[FunctionAt];
    return WithDetails(FunctionName(code), RequestDetails(code, BodyOf(bytes, count)));
}

QString FrameReader::Read(bool sent, const uint8_t* bytes, int count) {
    if (sent && count > FunctionAt) requestCode_ = bytes[FunctionAt];
    return ReadAfter(sent, bytes, count, sent ? -1 : requestCode_);
}

}  // namespace zmk
