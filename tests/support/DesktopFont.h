#pragma once

#include <QApplication>
#include <QFont>

#include <functional>

// The desktop's UI font at another size for as long as it lives, so that a test tells a text
// set at a size of its own from one that follows the desktop's font.
class ScopedDesktopFont final
{
public:
    explicit ScopedDesktopFont(const std::function<void(QFont &)> &resize)
        : m_saved(QApplication::font())
    {
        QFont font = m_saved;
        resize(font);
        QApplication::setFont(font);
    }
    ~ScopedDesktopFont() { QApplication::setFont(m_saved); }
    ScopedDesktopFont(const ScopedDesktopFont &) = delete;
    ScopedDesktopFont &operator=(const ScopedDesktopFont &) = delete;

private:
    QFont m_saved;
};
