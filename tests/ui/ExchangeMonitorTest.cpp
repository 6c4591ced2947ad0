// "Журнал обмена": the rows it shows of the ring, following, pause, clear,
// the function filter, copy and save; and the frames of a real exchange
// with the simulator, from before the window was opened and after.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <vector>

#include "FrameBytes.h"
#include "MainWindowFixture.h"
#include "NamedChild.h"
#include "app/ui/ExchangeMonitorWindow.h"
#include "link/Frame.h"
#include "tables/FrameRing.h"

using namespace zmk;
using namespace zmk_test;

namespace {

using test::WholeFrame;

void Append(FrameRing& ring, bool sent, const std::vector<uint8_t>& f) {
    ring.Append(sent, f.data(), int(f.size()), QDateTime::currentMSecsSinceEpoch());
}

// A read of table 0 and its answer, then a clock correction (credentials)
// and its refusal.
void Exchange(FrameRing& ring) {
    Append(ring, true, WholeFrame(RequestStart, 1, QByteArray::fromHex("00000012")));
    Append(ring, false, WholeFrame(AnswerStart, 0x81, QByteArray::fromHex("00000012") + QByteArray(18, 1)));
    Append(ring, true, WholeFrame(RequestStart, 12, QByteArray("secret      77  ") + QByteArray::fromHex("0500")));
    Append(ring, false, WholeFrame(AnswerStart, 12, QByteArray::fromHex("0A")));
}

QString Cell(ExchangeMonitorWindow& w, int row, int column) {
    return w.Model().index(row, column).data().toString();
}

QStringList Readings(ExchangeMonitorWindow& w) {
    QStringList out;
    for (int row = 0; row < w.Model().rowCount(); ++row) out << Cell(w, row, ExchangeFrameModel::ReadingColumn);
    return out;
}

}  // namespace

class ExchangeMonitorTest : public QObject {
    Q_OBJECT

private slots:
    void init() { ResetShared(); }

    void showsTheRingAndFollowsIt() {
        FrameRing ring(6);
        Exchange(ring);
        ExchangeMonitorWindow w(ring);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("Журнал обмена"));
        QCOMPARE(w.Model().rowCount(), 4);
        QCOMPARE(Cell(w, 0, ExchangeFrameModel::DirectionColumn), QStringLiteral("TX"));
        QCOMPARE(Cell(w, 0, ExchangeFrameModel::BytesColumn), QStringLiteral("CC 01 0A 01 00 00 00 12 E1 A9"));
        QVERIFY(Cell(w, 0, ExchangeFrameModel::TimeColumn).contains(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d\\.\\d{3}$"))));
        QCOMPARE(Cell(w, 1, ExchangeFrameModel::DirectionColumn), QStringLiteral("RX"));
        QVERIFY(Cell(w, 1, ExchangeFrameModel::ReadingColumn).startsWith(QStringLiteral("Ответ, Чтение таблицы. Команда выполнена")));
        QVERIFY(Cell(w, 2, ExchangeFrameModel::BytesColumn).startsWith(QStringLiteral("CC 01 18 0C ** ** ** ** ** ** ** ** ** ** ** ** ** ** ** ** 05 00 ** **")));
        QCOMPARE(Cell(w, 3, ExchangeFrameModel::ReadingColumn),
                 QStringLiteral("Ответ, Коррекция времени. Код ответа 10: Неподходящий момент для коррекции времени"));

        // New frames come in on the window's timer.
        Exchange(ring);
        QTRY_COMPARE(w.Model().rowCount(), 6);  // the ring holds six
        QCOMPARE(Cell(w, 0, ExchangeFrameModel::ReadingColumn), QStringLiteral("Коррекция времени: на 5 с"));
        QCOMPARE(Cell(w, 2, ExchangeFrameModel::ReadingColumn),
                 QStringLiteral("Чтение таблицы: таблица 0 «Общие параметры идентификации», поля 0..17"));

        // Paused, it adds nothing, but drops what the ring has overwritten.
        auto* pause = Named<QPushButton>(&w, QStringLiteral("pauseButton"));
        pause->click();
        QCOMPARE(pause->text(), QStringLiteral("Продолжить"));
        Append(ring, true, WholeFrame(RequestStart, 25, QByteArray(16, ' ')));
        Append(ring, true, WholeFrame(RequestStart, 25, QByteArray(16, ' ')));
        w.Refresh();
        QCOMPARE(w.Model().rowCount(), 4);
        QVERIFY(Readings(w).filter(QStringLiteral("Сброс")).isEmpty());
        pause->click();
        QCOMPARE(pause->text(), QStringLiteral("Пауза"));
        QCOMPARE(w.Model().rowCount(), 6);
        QCOMPARE(Readings(w).filter(QRegularExpression(QStringLiteral("^Сброс энергонезависимых данных"))),
                 QStringList({QStringLiteral("Сброс энергонезависимых данных. Ответ не получен"),
                              QStringLiteral("Сброс энергонезависимых данных")}));

        // The filter: one function's requests and answers.
        auto* filter = Named<QComboBox>(&w, QStringLiteral("functionFilter"));
        QCOMPARE(filter->itemText(0), QStringLiteral("Все функции"));
        QCOMPARE(filter->count(), 12);
        filter->setCurrentIndex(filter->findData(12));
        QCOMPARE(filter->currentText(), QStringLiteral("12 – Коррекция времени"));
        QCOMPARE(w.Model().rowCount(), 2);
        QVERIFY(Readings(w)[0].startsWith(QStringLiteral("Коррекция времени")));
        QVERIFY(Readings(w)[1].startsWith(QStringLiteral("Ответ, Коррекция времени")));
        Exchange(ring);
        w.Refresh();
        QCOMPARE(w.Model().rowCount(), 2);  // the ring of six has only the last correction left
        filter->setCurrentIndex(0);
        QCOMPARE(w.Model().rowCount(), 6);

        // Clear forgets the frames for good; the next ones are shown.
        Named<QPushButton>(&w, QStringLiteral("clearButton"))->click();
        QCOMPARE(w.Model().rowCount(), 0);
        QCOMPARE(ring.First(), ring.End());
        Exchange(ring);
        w.Refresh();
        QCOMPARE(w.Model().rowCount(), 4);
    }

    void copiesTheSelectedLinesAndSavesAll() {
        FrameRing ring;
        Exchange(ring);
        ExchangeMonitorWindow w(ring);
        w.show();
        auto* view = Named<QTableView>(&w, QStringLiteral("frames"));
        view->selectionModel()->select(w.Model().index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        view->selectionModel()->select(w.Model().index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QApplication::clipboard()->clear();
        Named<QPushButton>(&w, QStringLiteral("copyButton"))->click();
        const QString copied = QApplication::clipboard()->text();
        QCOMPARE(copied, w.Model().RowText(1) + QLatin1Char('\n') + w.Model().RowText(3) + QLatin1Char('\n'));
        QVERIFY(copied.contains(QStringLiteral(" RX 33 01 ")));
        QVERIFY(copied.contains(QStringLiteral("Код ответа 10")));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.txt"));
        QString error;
        QVERIFY(w.SaveTo(path, &error));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        for (int row = 0; row < 4; ++row) QCOMPARE(lines[row], w.Model().RowText(row));
        QVERIFY(!lines.join(QString()).contains(QStringLiteral("73 65 63 72 65 74")));  // "secret"
        QVERIFY(!w.SaveTo(dir.filePath(QStringLiteral("no-such-folder/log.txt")), &error));
        QVERIFY(!error.isEmpty());
    }

    // The frames of the connection start are there when the window opens
    // from the menu; those of a later exchange come in while it is open;
    // saving goes through the file dialog.
    void framesOfARealExchange() {
        SimProcess sim;
        QVERIFY2(sim.ready(), qPrintable(sim.output()));
        Home home;
        home.UseEthernet(sim.tcpPort());
        Responder responder;
        bool finished = false;
        auto w = StartMain(&finished);
        QVERIFY(finished);
        QVERIFY(Shared().Connected);

        QAction* item = w->MenuItem(QStringLiteral("NExchangeLog"));
        QVERIFY(item->isVisible());
        item->trigger();
        ExchangeMonitorWindow* monitor = w->ExchangeMonitor();
        QVERIFY(monitor != nullptr);
        QVERIFY(monitor->isVisible());
        const QStringList start = Readings(*monitor);
        QVERIFY2(start.contains(QStringLiteral("Чтение таблицы: таблица 0 «Общие параметры идентификации», поля 0..17")),
                 qPrintable(start.join(QLatin1Char('\n'))));
        QVERIFY(start.contains(QStringLiteral(
            "Ответ, Чтение таблицы. Команда выполнена: таблица 0 «Общие параметры идентификации», поля 0..17")));
        item->trigger();
        QCOMPARE(w->ExchangeMonitor(), monitor);  // the one window, brought forward

        const int before = monitor->Model().rowCount();
        const uint8_t name[3] = {5, 0, 1};
        QVERIFY(w->Link().SendRequest(1, name, 3));
        QTRY_COMPARE(monitor->Model().rowCount(), before + 2);
        QCOMPARE(Cell(*monitor, before, ExchangeFrameModel::ReadingColumn),
                 QStringLiteral("Чтение таблицы: таблица 5 «Наименование контроллера», поле 0"));
        QVERIFY(Cell(*monitor, before + 1, ExchangeFrameModel::ReadingColumn)
                    .startsWith(QStringLiteral("Ответ, Чтение таблицы. Команда выполнена: таблица 5")));

        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("exchange.txt"));
        QString proposed;
        responder.other = [&](QWidget* d) {
            auto* dialog = qobject_cast<QFileDialog*>(d);
            if (!dialog) return false;
            proposed = dialog->selectedFiles().value(0);
            dialog->selectFile(target);
            static_cast<QDialog*>(dialog)->accept();
            return true;
        };
        Named<QPushButton>(monitor, QStringLiteral("saveButton"))->click();
        QVERIFY2(QFileInfo(proposed).fileName().startsWith(QStringLiteral("Журнал обмена ")), qPrintable(proposed));
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), monitor->Model().rowCount());
        QCOMPARE(lines.last(), monitor->Model().RowText(monitor->Model().rowCount() - 1));
        QVERIFY(responder.messages.isEmpty());
    }
};

QTEST_MAIN(ExchangeMonitorTest)
#include "ExchangeMonitorTest.moc"
