#pragma once

#include <QColor>

// The application's colour roles. Pages and custom-painted widgets take every colour
// from here; no colour literals inside pages.
namespace corvane::palette {

inline const QColor background{0x0A, 0x0F, 0x1C};
inline const QColor sidebar{0x0D, 0x14, 0x24};
inline const QColor surface{0x11, 0x1A, 0x2E};
inline const QColor raised{0x17, 0x22, 0x3A};
inline const QColor line{0x1E, 0x2A, 0x42};
inline const QColor lineStrong{0x2B, 0x39, 0x54};
inline const QColor textPrimary{0xF1, 0xF5, 0xF9};
inline const QColor textMuted{0x94, 0xA3, 0xB8};
// The faintest text still reads at 4.5:1 on every surface, raised included.
inline const QColor textFaint{0x83, 0x91, 0xA7};
inline const QColor accent{0x3B, 0x82, 0xF6};
inline const QColor accentStrong{0x25, 0x63, 0xEB};
inline const QColor success{0x22, 0xC5, 0x5E};
inline const QColor warning{0xF5, 0x9E, 0x0B};
inline const QColor danger{0xEF, 0x44, 0x44};
// Accent and danger as text: lighter, to read at 4.5:1 on every surface and tint.
inline const QColor accentText{0x60, 0xA5, 0xFA};
inline const QColor dangerText{0xF8, 0x71, 0x71};
inline const QColor pink{0xEC, 0x48, 0x99};
inline const QColor cyan{0x38, 0xBD, 0xF8};
inline const QColor yellow{0xEA, 0xB3, 0x08};

// The surfaces text is drawn on, and the colours text is drawn in.
inline const QColor surfaces[] = {background, sidebar, surface, raised};
inline const QColor textColors[] = {textPrimary, textMuted, textFaint, accentText, dangerText, success, warning};

// Player n's colour: 1 success, 2 accent, 3 warning, 4 pink.
inline QColor playerColor(int number)
{
    static const QColor colors[] = {success, accent, warning, pink};
    return colors[((number - 1) % 4 + 4) % 4];
}

// The same colour at an opacity (0..1), for tints.
inline QColor withAlpha(QColor c, double opacity)
{
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

} // namespace corvane::palette
