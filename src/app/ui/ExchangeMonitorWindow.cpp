#include "app/ui/ExchangeMonitorWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "common/CheckedFile.h"
#include "common/Folders.h"
#include "common/ui/MessageDialog.h"
#include "tables/FrameReading.h"
#include "tables/FrameRing.h"

namespace zmk {

namespace {

constexpr int WindowWidth = 1000;
constexpr int WindowHeight = 520;
constexpr int TimeColumnWidth = 170;
constexpr int DirectionColumnWidth = 40;
constexpr int BytesColumnWidth = 420;

}  // namespace

// ---------------------------------------------------------------------------
// ExchangeFrameModel

ExchangeFrameModel::ExchangeFrameModel(const FrameRing& ring, QObject* parent)
    : QAbstractTableModel(parent), ring_(ring) {
    Reset();
}

int ExchangeFrameModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int ExchangeFrameModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant ExchangeFrameModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rows_.size())) return {};
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    const FrameLine line = ring_.Line(rows_[size_t(index.row())]);
    switch (index.column()) {
    case TimeColumn: return line.time;
    case DirectionColumn: return line.direction;
    case BytesColumn: return line.hex;
    case ReadingColumn: return line.reading;
    default: return {};
    }
}

QVariant ExchangeFrameModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case TimeColumn: return QStringLiteral("Время");
    case DirectionColumn: return QStringLiteral("Направление");
    case BytesColumn: return QStringLiteral("Кадр");
    case ReadingColumn: return QStringLiteral("Расшифровка");
    default: return {};
    }
}

bool ExchangeFrameModel::Wanted(uint64_t number) const {
    return function_ < 0 || ring_.Function(number) == function_;
}

void ExchangeFrameModel::Refresh(bool follow) {
    size_t gone = 0;
    while (gone < rows_.size() && rows_[gone] < ring_.First()) ++gone;
    if (gone > 0) {
        beginRemoveRows({}, 0, int(gone) - 1);
        rows_.erase(rows_.begin(), rows_.begin() + std::ptrdiff_t(gone));
        endRemoveRows();
    }
    if (!follow) return;
    std::vector<uint64_t> added;
    for (uint64_t n = std::max(seen_, ring_.First()); n < ring_.End(); ++n)
        if (Wanted(n)) added.push_back(n);
    seen_ = ring_.End();
    if (added.empty()) return;
    beginInsertRows({}, int(rows_.size()), int(rows_.size() + added.size()) - 1);
    rows_.insert(rows_.end(), added.begin(), added.end());
    endInsertRows();
}

void ExchangeFrameModel::SetFunction(int code) {
    function_ = code;
    Reset();
}

void ExchangeFrameModel::Reset() {
    beginResetModel();
    rows_.clear();
    for (uint64_t n = ring_.First(); n < ring_.End(); ++n)
        if (Wanted(n)) rows_.push_back(n);
    seen_ = ring_.End();
    endResetModel();
}

QString ExchangeFrameModel::RowText(int row) const { return ring_.Line(rows_[size_t(row)]).Text(); }

// ---------------------------------------------------------------------------
// ExchangeMonitorWindow

ExchangeMonitorWindow::ExchangeMonitorWindow(FrameRing& ring, QWidget* parent)
    : QWidget(parent, Qt::Window), ring_(ring), model_(ring, this) {
    setWindowTitle(QStringLiteral("Журнал обмена"));
    setAttribute(Qt::WA_DeleteOnClose);

    view_ = new QTableView(this);
    view_->setObjectName(QStringLiteral("frames"));
    view_->setModel(&model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setWordWrap(false);
    view_->verticalHeader()->hide();
    // Rows of one height, so that the view never asks every row its size.
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 4);
    view_->horizontalHeader()->setStretchLastSection(true);
    view_->setColumnWidth(ExchangeFrameModel::TimeColumn, TimeColumnWidth);
    view_->setColumnWidth(ExchangeFrameModel::DirectionColumn, DirectionColumnWidth);
    view_->setColumnWidth(ExchangeFrameModel::BytesColumn, BytesColumnWidth);
    view_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    pauseButton_ = new QPushButton(QStringLiteral("Пауза"), this);
    pauseButton_->setObjectName(QStringLiteral("pauseButton"));
    pauseButton_->setCheckable(true);
    auto* clearButton = new QPushButton(QStringLiteral("Очистить"), this);
    clearButton->setObjectName(QStringLiteral("clearButton"));
    auto* copyButton = new QPushButton(QStringLiteral("Копировать"), this);
    copyButton->setObjectName(QStringLiteral("copyButton"));
    auto* saveButton = new QPushButton(QStringLiteral("Сохранить в файле..."), this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    functionFilter_ = new QComboBox(this);
    functionFilter_->setObjectName(QStringLiteral("functionFilter"));
    functionFilter_->addItem(QStringLiteral("Все функции"), -1);
    int count = 0;
    const int* codes = SentFunctionCodes(&count);
    for (int i = 0; i < count; ++i) {
        const QString name = FunctionName(codes[i]);
        const QString number = QString::number(codes[i]);
        functionFilter_->addItem(name.endsWith(number) ? name : number + QStringLiteral(" – ") + name, codes[i]);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(pauseButton_);
    buttons->addWidget(clearButton);
    buttons->addWidget(copyButton);
    buttons->addWidget(saveButton);
    buttons->addStretch(1);
    buttons->addWidget(new QLabel(QStringLiteral("Функция:"), this));
    buttons->addWidget(functionFilter_);
    auto* column = new QVBoxLayout(this);
    column->addLayout(buttons);
    column->addWidget(view_, 1);
    resize(WindowWidth, WindowHeight);

    connect(pauseButton_, &QPushButton::toggled, this, &ExchangeMonitorWindow::pauseToggled);
    connect(clearButton, &QPushButton::clicked, this, &ExchangeMonitorWindow::clear);
    connect(copyButton, &QPushButton::clicked, this, &ExchangeMonitorWindow::copy);
    connect(saveButton, &QPushButton::clicked, this, &ExchangeMonitorWindow::save);
    connect(new QShortcut(QKeySequence::Copy, view_), &QShortcut::activated, this, &ExchangeMonitorWindow::copy);
    connect(functionFilter_, &QComboBox::currentIndexChanged, this, [this] {
        model_.SetFunction(functionFilter_->currentData().toInt());
        view_->scrollToBottom();
    });

    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("refreshTimer"));
    timer_->setInterval(RefreshMs);
    connect(timer_, &QTimer::timeout, this, &ExchangeMonitorWindow::Refresh);
    timer_->start();
    view_->scrollToBottom();
}

void ExchangeMonitorWindow::Refresh() {
    QScrollBar* bar = view_->verticalScrollBar();
    const bool atBottom = bar->value() == bar->maximum();
    model_.Refresh(!pauseButton_->isChecked());
    if (atBottom && !pauseButton_->isChecked()) view_->scrollToBottom();
}

void ExchangeMonitorWindow::pauseToggled(bool paused) {
    pauseButton_->setText(paused ? QStringLiteral("Продолжить") : QStringLiteral("Пауза"));
    if (!paused) Refresh();
}

void ExchangeMonitorWindow::clear() {
    ring_.Clear();
    model_.Reset();
}

QString ExchangeMonitorWindow::SelectedText() const {
    QModelIndexList rows = view_->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QString text;
    for (const QModelIndex& row : rows) text += model_.RowText(row.row()) + QLatin1Char('\n');
    return text;
}

void ExchangeMonitorWindow::copy() {
    const QString text = SelectedText();
    if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

bool ExchangeMonitorWindow::SaveTo(const QString& path, QString* error) const {
    QString text;
    for (int row = 0; row < model_.rowCount(); ++row) text += model_.RowText(row) + QLatin1Char('\n');
    return WriteFileChecked(path, text.toUtf8(), error);
}

void ExchangeMonitorWindow::save() {
    const QString proposed =
        QStringLiteral("Журнал обмена %1.txt").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh-mm-ss")));
    auto dialog = std::make_unique<QFileDialog>(this, QStringLiteral("Выбор файла для записи журнала обмена"), BaseFolder(),
                                                QStringLiteral("Text Files (*.txt);;All Files (*)"));
    dialog->setObjectName(QStringLiteral("saveLogDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setDefaultSuffix(QStringLiteral("txt"));
    dialog->selectFile(proposed);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return;
    const QString path = dialog->selectedFiles().constFirst();
    dialog.reset();
    QString error;
    if (!SaveTo(path, &error)) {
        ShowMessage(MessageKind::Error, QStringLiteral("Журнал обмена не записан в файл %1").arg(QDir::toNativeSeparators(path)),
                    error);
    }
}

}  // namespace zmk
