#pragma once

class QWidget;

namespace tabwell::platform {

// Makes a window that is about to be shown fit into the available area of its screen: no larger than the
// area (as far as its minimum size allows) and placed so that its frame lies inside it. At a large scale
// factor or with a large font a window's design size may exceed a small screen.
void FitIntoScreen(QWidget& window);

// Sizes a window that is about to be shown to its contents and centres it on the primary screen's
// available area.
void CentreOnPrimaryScreen(QWidget& window);

} // namespace tabwell::platform
