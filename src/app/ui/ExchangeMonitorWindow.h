#pragma once

// "Журнал обмена": the frames of the exchange, those the ring kept before
// the window was opened and every one after, one row each: time to the
// millisecond, direction, bytes (credentials masked) and the frame's
// reading. The window only reads the ring, which the link's frame observer
// fills; it looks for new frames on a timer, so that an exchange never
// waits for it. Rows are made when they are shown.
//
// Widgets for tests: the view "frames", the buttons "pauseButton"
// (checkable), "clearButton", "copyButton", "saveButton", the combo
// "functionFilter" (all functions, then each code the program sends).

#include <QAbstractTableModel>
#include <QWidget>
#include <cstdint>
#include <deque>

class QComboBox;
class QPushButton;
class QTableView;
class QTimer;

namespace zmk {

class FrameRing;

// The ring's frames as table rows, optionally of one function code only.
class ExchangeFrameModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { TimeColumn, DirectionColumn, BytesColumn, ReadingColumn, ColumnCount };

    explicit ExchangeFrameModel(const FrameRing& ring, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Drops the rows of frames the ring no longer holds and, when `follow`,
    // adds the frames that came since the last look.
    void Refresh(bool follow);
    // Shows only frames of the function code; -1 for all.
    void SetFunction(int code);
    // Starts again from what the ring holds now.
    void Reset();
    // The row's whole line, as copied and saved.
    QString RowText(int row) const;

private:
    bool Wanted(uint64_t number) const;

    const FrameRing& ring_;
    std::deque<uint64_t> rows_;  // frame numbers, in order
    uint64_t seen_ = 0;          // the ring's End() at the last look
    int function_ = -1;
};

class ExchangeMonitorWindow : public QWidget {
    Q_OBJECT

public:
    // How often the window looks for new frames.
    static constexpr int RefreshMs = 200;

    ExchangeMonitorWindow(FrameRing& ring, QWidget* parent = nullptr);

    ExchangeFrameModel& Model() { return model_; }
    // Looks at the ring now, as the timer does.
    void Refresh();
    // The lines of the selected rows, in order, each with its line end.
    QString SelectedText() const;
    // Writes every row shown to the file; false (with the reason) when it
    // could not be written, the file then left as it was.
    bool SaveTo(const QString& path, QString* error) const;

private:
    void clear();
    void copy();
    void save();
    void pauseToggled(bool paused);

    FrameRing& ring_;
    ExchangeFrameModel model_;
    QTableView* view_;
    QPushButton* pauseButton_;
    QComboBox* functionFilter_;
    QTimer* timer_;
};

}  // namespace zmk
