#pragma once
// The caption of one function-key button: wrapped on as many lines as its button holds, the last line cut with an
// ellipsis when the caption is longer, and the whole caption as the button's tooltip.

#include <QLabel>
#include <QStringList>

class tFxxLabel : public QLabel {
    Q_OBJECT
public:
    explicit tFxxLabel(QWidget *parent = nullptr);

    // Sets the caption and its tooltip.
    void SetCaption(const QString &caption);
    // The lines the caption shows in its room.
    QStringList ShownLines() const { return FitLines(text(), font(), contentsRect().size()); }
    // Wraps text at word boundaries (inside a word only when it is wider than the room) on as many lines of font
    // as room holds, at least one; when more are needed the last line shown ends in an ellipsis.
    static QStringList FitLines(const QString &text, const QFont &font, const QSize &room);

protected:
    void paintEvent(QPaintEvent *event) override;
};
