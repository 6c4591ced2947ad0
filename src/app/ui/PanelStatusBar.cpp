#include "app/ui/PanelStatusBar.h"

#include <QHBoxLayout>
#include <algorithm>

namespace zmk {

void LabelPanel::setText(const QString& text) { bar_->SetPanelText(index_, text); }
QString LabelPanel::text() const { return bar_->PanelText(index_); }
void LabelPanel::repaint() { bar_->PanelLabel(index_)->repaint(); }

PanelStatusBar::PanelStatusBar(const QList<int>& widths, QWidget* parent) : QFrame(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(2);
    for (int i = 0; i < widths.size(); ++i) {
        auto* label = new QLabel(this);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setTextFormat(Qt::PlainText);
        label->setFixedWidth(widths[i]);
        label->setMinimumHeight(label->fontMetrics().height() + 6);
        labels_.append(label);
        texts_.append(QString());
        panels_.push_back(std::make_unique<LabelPanel>(this, i));
        layout->addWidget(label);
    }
    layout->addStretch();
}

StatusBarPanel* PanelStatusBar::Panel(int index) const {
    return index >= 0 && index < PanelCount() ? panels_[size_t(index)].get() : nullptr;
}

QLabel* PanelStatusBar::PanelLabel(int index) const {
    return index >= 0 && index < PanelCount() ? labels_[index] : nullptr;
}

QString PanelStatusBar::PanelText(int index) const {
    return index >= 0 && index < PanelCount() ? texts_[index] : QString();
}

void PanelStatusBar::SetPanelText(int index, const QString& text) {
    if (PanelLabel(index) == nullptr) return;
    texts_[index] = text;
    fitText(index);
}

int PanelStatusBar::WidthFor(int index, const QString& text) const {
    const QLabel* label = PanelLabel(index);
    if (label == nullptr) return 0;
    const int frame = label->width() - label->contentsRect().width() + 2 * label->margin() + 2;
    return label->fontMetrics().horizontalAdvance(text) + frame;
}

void PanelStatusBar::fitText(int index) {
    QLabel* label = labels_[index];
    const QString& text = texts_[index];
    const int needs = text.isEmpty() ? 0 : WidthFor(index, text);
    if (needs > label->width() && isVisible()) {
        // The room up to the bar's right edge, less the panels right of it.
        const int spacing = layout()->spacing();
        int room = contentsRect().right() - layout()->contentsMargins().right() - label->x() + 1;
        for (int j = index + 1; j < PanelCount(); ++j) room -= labels_[j]->width() + spacing;
        const int widened = std::min(needs, room);
        if (widened > label->width()) label->setFixedWidth(widened);
    }
    const int frame = WidthFor(index, QString());
    const QString shown = label->fontMetrics().elidedText(text, Qt::ElideRight, label->width() - frame);
    label->setText(shown);
    label->setToolTip(shown == text ? QString() : text);
}

void PanelStatusBar::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    for (int i = 0; i < PanelCount(); ++i)
        if (!texts_[i].isEmpty()) fitText(i);
}

int PanelStatusBar::PanelWidth(int index) const {
    const QLabel* label = PanelLabel(index);
    return label != nullptr ? label->width() : 0;
}

void PanelStatusBar::SetPanelWidth(int index, int width) {
    if (QLabel* label = PanelLabel(index)) {
        label->setFixedWidth(std::max(width, 0));
        fitText(index);
    }
}

}  // namespace zmk
