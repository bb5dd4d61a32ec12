// A push button that paints its whole face from one of three images: normal, hovering (the pointer
// has rested on it for 50 ms) and pressed (the left button is down while hovering). The images carry
// the caption and the icon, so the button draws no text; clicks reach the owner as usual.
#pragma once

#include <QColor>
#include <QPushButton>
#include <QString>
#include <QTimer>

class CButtonExt : public QPushButton
{
    Q_OBJECT

public:
    // Resource paths of the three faces; an empty path means no image for that state.
    struct Faces
    {
        QString normal;
        QString hover;
        QString pressed;
    };

    static constexpr int HoverTimeMs = 50;

    // ":/faces/<language>_<page>_<state>.png", the faces of the navigation buttons.
    static QString NavigationFace(const QString& language, const QString& page, const QString& state);

    explicit CButtonExt(QWidget* parent = nullptr);

    void SetFaces(const Faces& faces);
    const Faces& GetFaces() const { return m_faces; }
    void SetBackgroundColor(const QColor& color);

    bool IsHovered() const { return m_hovered; }
    bool IsPressed() const { return m_pressed; }
    // The face the next paint draws: hovering chooses between the hover and the pressed face, otherwise
    // the normal face is drawn whatever the pressed flag says.
    const QString& CurrentFace() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void RestartHoverTimer();
    void OnHoverTime();

    Faces m_faces;
    bool m_hovered = false;
    bool m_pressed = false;
    QColor m_background = Qt::black;
    QTimer m_hoverTimer; // running while the pointer is waiting to count as resting
};
