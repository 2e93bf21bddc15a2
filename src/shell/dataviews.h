#pragma once

#include "shell/dataview.h"

#include <functional>

namespace tamso {

class TMainForm;

// The data views the toolbar opens.
enum class DataViewSlot { PHB, XGC, ZGLHB };

// Creates a view for the main window (parent: the main panel).
using DataViewFactory = std::function<DataView*(const ViewContext&, QWidget* parent)>;

// Factory of a view class with the constructor (const ViewContext&, QWidget* parent).
template <typename View> DataViewFactory MakeDataViewFactory() {
    return [](const ViewContext& context, QWidget* parent) -> DataView* {
        return new View(context, parent);
    };
}

// Gives the main window the factories of the data views (dataviews.cpp: one line per view).
void InstallDataViews(TMainForm& form);

} // namespace tamso
