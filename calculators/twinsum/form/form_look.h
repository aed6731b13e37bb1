/*
 * Declares the window's title texts and the font, colours, icon and panel style that the form
 * applies to its widgets.
 */
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>

class QWidget;
class QLabel;

namespace twinsum {

inline constexpr const char* kAppTitle = "twinsum";
inline constexpr const char* kWindowCaption = "两数计算器  作者: 小舟  QQ: 000000";

QFont form_font();
QColor form_background();
void apply_background(QWidget* widget, const QColor& colour);
void style_result_panel(QLabel* label);
QIcon make_window_icon();

} // namespace twinsum
