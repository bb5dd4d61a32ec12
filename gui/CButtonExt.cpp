/*
 * Paints a push button entirely from one of three face images, over a filled background, chosen by
 * hover and press state. Mouse tracking delivers moves without a held button. enterEvent and
 * mouseMoveEvent start the single-shot hover timer, and only its timeout sets m_hovered;
 * leaveEvent stops the timer and clears the flag. The left button's press and release set
 * m_pressed, and CurrentFace combines both flags when painting. Each state change calls update,
 * and every event is passed on to QPushButton, so clicks still work.
 */
#include "CButtonExt.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

QString CButtonExt::NavigationFace(const QString& language, const QString& page, const QString& state)
{
    // Example: language "en", page "main" and state "hover" give ":/faces/en_main_hover.png".
    return QStringLiteral(":/faces/%1_%2_%3.png").arg(language, page, state);
}

CButtonExt::CButtonExt(QWidget* parent) : QPushButton(parent)
{
    setMouseTracking(true); // moves without a button held start the hover timer
    m_hoverTimer.setSingleShot(true);
    m_hoverTimer.setInterval(HoverTimeMs);
    connect(&m_hoverTimer, &QTimer::timeout, this, &CButtonExt::OnHoverTime);
}

void CButtonExt::SetFaces(const Faces& faces)
{
    m_faces = faces;
    update();
}

void CButtonExt::SetBackgroundColor(const QColor& color)
{
    m_background = color;
    update();
}

const QString& CButtonExt::CurrentFace() const
{
    if (!m_hovered)
        return m_faces.normal;
    return m_pressed ? m_faces.pressed : m_faces.hover;
}

void CButtonExt::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    const QString& face = CurrentFace();
    if (face.isEmpty())
        return;
    // Loaded again on every paint: the button holds no image between paints.
    const QImage image(face);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The image is stretched to the whole widget rectangle, so its own size does not set the
    // button's. The smooth transform keeps the scaled face from looking jagged.
    painter.drawImage(rect(), image);
}

void CButtonExt::RestartHoverTimer()
{
    // Hovering means resting: every move before the hover time starts the count again.
    if (!m_hovered)
        m_hoverTimer.start();
}

void CButtonExt::OnHoverTime()
{
    m_hovered = true;
    update();
}

void CButtonExt::enterEvent(QEnterEvent* event)
{
    RestartHoverTimer();
    QPushButton::enterEvent(event);
}

void CButtonExt::leaveEvent(QEvent* event)
{
    m_hoverTimer.stop();
    m_hovered = false;
    update();
    QPushButton::leaveEvent(event);
}

void CButtonExt::mouseMoveEvent(QMouseEvent* event)
{
    RestartHoverTimer();
    QPushButton::mouseMoveEvent(event);
}

void CButtonExt::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        update();
    }
    QPushButton::mousePressEvent(event);
}

void CButtonExt::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = false;
        update();
    }
    QPushButton::mouseReleaseEvent(event);
}
