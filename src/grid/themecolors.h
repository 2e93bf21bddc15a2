#pragma once

#include <QColor>
#include <QtGlobal>

namespace tamso {

// Colours are kept as TColor values ($00BBGGRR: blue, green, red bytes), the form in which the
// views' colour rules are written; colorFromTColor turns one into a QColor.
using TColor = quint32;

inline QColor colorFromTColor(TColor color) {
    return QColor::fromRgb(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

// "#rrggbb", for style sheets.
inline QString colorHex(TColor color) {
    return colorFromTColor(color).name(QColor::HexRgb);
}

// The one home of the client's colours: the views' cell colours and the window theme around them.
namespace theme {
inline constexpr TColor kCellBackground = 0x191919;        // every cell
inline constexpr TColor kSelectedBackground = 0x660000;    // selected row: dark blue
inline constexpr TColor kRise = 0x0000DD;                  // rises, buys, positive rates: red
inline constexpr TColor kFall = 0xDDDD00;                  // falls, sells, codes: cyan
inline constexpr TColor kTitle = 0x00DDDD;                 // names and header texts: yellow
inline constexpr TColor kText = 0xDDDDDD;                  // other text
inline constexpr TColor kBar = 0x00FFFF;                   // amount bars (clYellow)
inline constexpr TColor kBarOutline = 0x000000;            // pen of the bars and grid lines
inline constexpr TColor kGridLine = 0x000000;              // clWindowText
inline constexpr TColor kCaptionNormal = 0xFFFFFF;         // view tool buttons: clWhite
inline constexpr TColor kCaptionChosen = 0xFF00FF;         // the chosen one: clFuchsia
inline constexpr TColor kListCaptionStocks = 0xDDDDDD;     // 个股 at start: window text
inline constexpr TColor kListCaptionIndustries = 0xDDDDDD; // 行业 at start: window text
inline constexpr TColor kProfileText = 0xFFFFFF;           // labels of the fund profile: clWhite
inline constexpr TColor kProfileHeading = 0x0000FF;        // its block headings: clRed
inline constexpr TColor kProfileBarOutline = 0x008080;     // outline of its bars: clOlive

// Window chrome around the grids.
inline constexpr TColor kWindow = 0x2A2622;      // panels, window background
inline constexpr TColor kToolBar = 0x34302C;     // toolbar and status bar
inline constexpr TColor kButtonHover = 0x4A443E; // toolbar button under the mouse
inline constexpr TColor kButtonPressed = 0x5E3A1E;
inline constexpr TColor kHeader = 0x3A3430; // grid header background
inline constexpr TColor kBorder = 0x55504A;
inline constexpr TColor kWindowText = 0xDDDDDD;
inline constexpr TColor kDisabledText = 0x808080;
inline constexpr TColor kPanelCaption = 0xFFFFFF; // "loading" caption of the main panel: white
inline constexpr TColor kAccent = 0xC07830;       // focus and progress: blue
} // namespace theme

} // namespace tamso
