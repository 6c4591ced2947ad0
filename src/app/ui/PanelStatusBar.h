#pragma once

#include <QFrame>
#include <QLabel>
#include <QList>
#include <memory>
#include <vector>

#include "common/StatusBarPanel.h"

namespace zmk {

class PanelStatusBar;

// A status-bar panel of the main window, as the engines see it.
class LabelPanel : public StatusBarPanel {
public:
    LabelPanel(PanelStatusBar* bar, int index) : bar_(bar), index_(index) {}
    void setText(const QString& text) override;
    QString text() const override;
    void repaint() override;

private:
    PanelStatusBar* bar_;
    int index_;
};

// A status bar of sunken panels with their set widths. A text wider than
// its panel widens the panel (never past the bar's right edge) and the
// panel keeps that width, so that it does not jump with every message;
// what still does not fit is elided, the whole text in the tooltip.
class PanelStatusBar : public QFrame {
    Q_OBJECT

public:
    PanelStatusBar(const QList<int>& widths, QWidget* parent = nullptr);

    int PanelCount() const { return int(panels_.size()); }
    // Panel i as the engines see it; null outside 0..PanelCount()-1.
    StatusBarPanel* Panel(int index) const;
    QLabel* PanelLabel(int index) const;
    // The whole text, elided or not.
    QString PanelText(int index) const;
    void SetPanelText(int index, const QString& text);
    int PanelWidth(int index) const;
    // The width panel i needs to show the text whole.
    int WidthFor(int index, const QString& text) const;
    // Sets the panel's width (a text may widen it again).
    void SetPanelWidth(int index, int width);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Widens panel i for its text as far as the bar allows and elides what
    // is left over.
    void fitText(int index);

    QList<QLabel*> labels_;
    QStringList texts_;
    std::vector<std::unique_ptr<LabelPanel>> panels_;
};

}  // namespace zmk
