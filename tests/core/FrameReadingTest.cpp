// The exchange monitor's view of the frames: the one-line reading of each
// function's requests and answers, the ring that keeps the last frames, and
// the lines it makes with the credentials masked.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>
#include <algorithm>
#include <vector>

#include "FrameBytes.h"
#include "QtPrinters.h"
#include "link/Frame.h"
#include "tables/FrameLogFormatter.h"
#include "tables/FrameReading.h"
#include "tables/FrameRing.h"

using namespace zmk;

namespace {

struct Frame {
    bool sent = true;
    std::vector<uint8_t> bytes;
    int Count() const { return int(bytes.size()); }
};

using test::WholeFrame;

const QByteArray Credentials = QByteArrayLiteral("secret      77  ");

Frame Request(uint8_t function, const QByteArray& body) { return {true, WholeFrame(RequestStart, function, body)}; }
Frame Answer(uint8_t function, const QByteArray& body) { return {false, WholeFrame(AnswerStart, function, body)}; }
QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

Frame ReadRequest(int table, int first, int count) {
    return Request(1, QByteArray(1, 0) + char(table) + char(first) + char(count));
}

// Users of table 4: name, level, reserved, password, code.
QByteArray Users(int count) {
    QByteArray users;
    for (int i = 0; i < count; ++i) users += QByteArray("U   ") + char(3) + char(0) + QByteArray("pass        1234");
    return users;
}

const Frame UsersRead = ReadRequest(4, 0, 11);
const Frame UsersAnswer = Answer(0x81, QByteArray(1, 0) + char(4) + char(0) + char(11) + Users(11));

}  // namespace

TEST(FrameReading, EachFunctionAndOutcome) {
    Frame badChecksum = UsersAnswer;
    badChecksum.bytes.back() ^= 0x01;
    const Frame cut{false, std::vector<uint8_t>(UsersAnswer.bytes.begin(), UsersAnswer.bytes.begin() + 30)};
    const Frame write22 = Request(2, Credentials + Hex("0016010200000000803F0000"));

    struct Case {
        const char* what;
        const Frame* request;  // the request the frame follows, if any
        Frame frame;
        const char16_t* reading;
    };
    const Case cases[] = {
        {"read request", nullptr, UsersRead,
         u"Чтение таблицы: таблица 4 «Доступ к таблицам параметров конфигурации», поля 0..10"},
        {"read answer", &UsersRead, UsersAnswer,
         u"Ответ, Чтение таблицы. Команда выполнена: таблица 4 «Доступ к таблицам параметров конфигурации», поля 0..10"},
        {"read of one field", nullptr, ReadRequest(5, 0, 1), u"Чтение таблицы: таблица 5 «Наименование контроллера», поле 0"},
        {"read of an empty slot", nullptr, ReadRequest(36, 0, 1), u"Чтение таблицы: таблица 36, поле 0"},
        {"write request", nullptr, write22,
         u"Запись в таблицу: таблица 22 «Зона нечувствительности изменений параметров газа», поля 1..2"},
        {"write refused", &write22, Answer(2, Hex("03")), u"Ответ, Запись в таблицу. Код ответа 3: Неправильный пароль на запись"},
        {"unknown result code", &write22, Answer(2, Hex("46")), u"Ответ, Запись в таблицу. Код ответа 70: Код ошибки = 70"},
        {"events by index", nullptr, Request(7, Hex("0001050100000A")),
         u"Чтение архива сообщений по индексу: Сообщения о вмешательствах оператора, с записи 261, записей 10"},
        {"events by period", nullptr, Request(8, Hex("000002240301" "0A0000" "240301" "0C1E05")),
         u"Чтение архива сообщений за период: Диагностические сообщения, 01.03.2036 10:00:00 – 01.03.2036 12:30:05, страница 2"},
        {"events answer", nullptr, Answer(0x88, QByteArray(1, 1) + QByteArray(22, 'r')),
         u"Ответ, Чтение архива сообщений за период. Команда выполнена: данных 22 байт"},
        {"clock correction", nullptr, Request(12, Credentials + Hex("FEFF")), u"Коррекция времени: на -2 с"},
        {"clock correction carried out", nullptr, Answer(0x8C, Hex("00")), u"Ответ, Коррекция времени. Команда выполнена"},
        {"5-minute archive", nullptr, Request(14, Hex("010001" "240301" "0A05" "240301" "0A0A")),
         u"Чтение архива 5-мин. данных: влагомер, 01.03.2036 10:05 – 01.03.2036 10:10"},
        {"hourly archive", nullptr, Request(15, Hex("030000" "2403010A" "2403010C")),
         u"Чтение архива часовых данных: хроматограф, 01.03.2036 10:00 – 01.03.2036 12:00"},
        {"daily archive", nullptr, Request(16, Hex("030000" "240301" "24031F")),
         u"Чтение архива суточных данных: хроматограф, 01.03.2036 – 31.03.2036"},
        {"archive request cut short", nullptr, Request(16, Hex("0300")), u"Чтение архива суточных данных: неполный запрос"},
        {"reset", nullptr, Request(25, Credentials), u"Сброс энергонезависимых данных"},
        {"accepted code without a caller", nullptr, Request(33, Credentials), u"Функция 33"},
        {"bad checksum", &UsersRead, badChecksum, u"Ответ, Чтение таблицы. Несовпадение КС ответа контроллера"},
        {"answer cut short", &UsersRead, cut,
         u"Ответ, Чтение таблицы. Ответ получен не полностью (превышено время между байтами)"},
        {"answer to another request", &UsersRead, Answer(0x8F, Hex("02")),
         u"Ответ, Чтение таблицы. Ответ контроллера не соответствует запросу"},
        {"answer without its request: its own function", nullptr, Answer(0x8F, QByteArray(1, 2) + QByteArray(10, 's')),
         u"Ответ, Чтение архива часовых данных. Команда выполнена: данных 10 байт"},
        {"frame without a function code", nullptr, {false, {0x33, 0x01, 0x0A}}, u"Неполный кадр"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrameReader reader;
        if (c.request) reader.Read(true, c.request->bytes.data(), c.request->Count());
        EXPECT_EQ(reader.Read(c.frame.sent, c.frame.bytes.data(), c.frame.Count()), QString::fromUtf16(c.reading));
    }
}

// No reading carries a credential, whatever the frame holds.
TEST(FrameReading, CarriesNoCredential) {
    FrameReader reader;
    const Frame frames[] = {Request(2, Credentials + QByteArray(1, 0) + char(4) + char(0) + char(1) + Users(1)),
                            UsersRead, UsersAnswer, Request(12, Credentials + Hex("0100")), Request(25, Credentials)};
    for (const Frame& f : frames) {
        const QString reading = reader.Read(f.sent, f.bytes.data(), f.Count());
        EXPECT_FALSE(reading.contains(QStringLiteral("secret")) || reading.contains(QStringLiteral("pass")) ||
                     reading.contains(QStringLiteral("1234")) || reading.contains(QStringLiteral("77")))
            << reading.toStdString();
    }
}

TEST(FrameRing, KeepsOnlyTheLastFramesAndNumbersThemOn) {
    FrameRing ring(5);
    EXPECT_EQ(ring.First(), 0u);
    EXPECT_EQ(ring.End(), 0u);
    for (int i = 0; i < 12; ++i) {
        const uint8_t bytes[] = {RequestStart, 0x01, 0x0A, 0x01, uint8_t(i)};
        ring.Append(i % 2 == 0, bytes, int(sizeof bytes), 1000 + i);
    }
    EXPECT_EQ(ring.End(), 12u);
    EXPECT_EQ(ring.First(), 7u);
    for (uint64_t n = ring.First(); n < ring.End(); ++n) {
        EXPECT_EQ(ring.At(n).bytes[4], n) << n;
        EXPECT_EQ(ring.At(n).msecs, int64_t(1000 + n));
        EXPECT_EQ(ring.At(n).sent, n % 2 == 0);
        EXPECT_EQ(ring.At(n).count, 5);
    }
    ring.Clear();
    EXPECT_EQ(ring.First(), 12u);
    EXPECT_EQ(ring.End(), 12u);
    ring.Append(true, UsersRead.bytes.data(), UsersRead.Count(), 0);
    EXPECT_EQ(ring.First(), 12u);
    EXPECT_EQ(ring.End(), 13u);
    EXPECT_EQ(ring.Function(12), 1);

    // The default ring: ten thousand frames, however many pass.
    FrameRing big;
    EXPECT_EQ(big.Capacity(), 10000);
    for (int i = 0; i < 25000; ++i) big.Append(true, UsersRead.bytes.data(), UsersRead.Count(), i);
    EXPECT_EQ(big.End() - big.First(), 10000u);
    EXPECT_EQ(big.At(big.First()).msecs, 15000);
}

// The ring's lines mask what zmkctl's log masks, reading and masking an
// answer against the request before it.
TEST(FrameRing, LinesMaskAsTheLogAndReadAnswersByTheirRequest) {
    const int64_t at = QDateTime(QDate(2026, 3, 1), QTime(10, 5, 7, 123)).toMSecsSinceEpoch();
    const Frame write = Request(2, Credentials + QByteArray(1, 0) + char(4) + char(3) + char(1) + Users(1));
    const Frame frames[] = {write, Answer(0x82, Hex("00040301")), UsersRead, UsersAnswer};
    FrameRing ring;
    FrameLogFormatter log;
    for (const Frame& f : frames) {
        ring.Append(f.sent, f.bytes.data(), f.Count(), at);
        const FrameLine line = ring.Line(ring.End() - 1);
        EXPECT_EQ(line.direction + QLatin1Char(' ') + line.hex, log.Format(f.sent, f.bytes.data(), f.Count()));
        EXPECT_EQ(line.time, QStringLiteral("01.03.2026 10:05:07.123"));
        EXPECT_EQ(line.Text(), line.time + QLatin1Char(' ') + line.direction + QLatin1Char(' ') + line.hex +
                                   QStringLiteral(" | ") + line.reading);
    }
    EXPECT_TRUE(ring.Line(0).hex.contains(QStringLiteral("**")));
    EXPECT_TRUE(ring.Line(3).hex.contains(QStringLiteral("**")));
    EXPECT_FALSE(ring.Line(3).hex.contains(QStringLiteral("70 61 73 73"))) << "the users' passwords";
    EXPECT_TRUE(ring.Line(1).reading.startsWith(QStringLiteral("Ответ, Запись в таблицу. Команда выполнена")));
    EXPECT_TRUE(ring.Line(3).reading.startsWith(QStringLiteral("Ответ, Чтение таблицы. Команда выполнена")));

    // A request with no answer before the next one (a repeat): nothing came back.
    ring.Append(true, UsersRead.bytes.data(), UsersRead.Count(), at);
    ring.Append(true, UsersRead.bytes.data(), UsersRead.Count(), at);
    EXPECT_EQ(ring.Line(4).reading,
              QStringLiteral("Чтение таблицы: таблица 4 «Доступ к таблицам параметров конфигурации», поля 0..10. Ответ не получен"));
    EXPECT_FALSE(ring.Line(5).reading.contains(QStringLiteral("Ответ не получен"))) << "its answer may be on the way";
    EXPECT_FALSE(ring.Line(2).reading.contains(QStringLiteral("Ответ не получен")));

    // The request gone from the ring: the answer is masked by the table it
    // echoes and read by its own function code.
    FrameRing small(1);
    small.Append(true, UsersRead.bytes.data(), UsersRead.Count(), at);
    small.Append(false, UsersAnswer.bytes.data(), UsersAnswer.Count(), at);
    EXPECT_EQ(small.Line(1).hex, ring.Line(3).hex);
    EXPECT_EQ(small.Line(1).reading, ring.Line(3).reading);
}
