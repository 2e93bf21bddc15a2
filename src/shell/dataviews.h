#pragma once

#include "grid/dataview.h"

#include <functional>

namespace tamso {

class MainWindow;

// The data views the toolbar opens.
enum class DataViewKind { Ranking, Pools, MoneyFlow };

// Creates a view for the main window (parent: the view host).
using DataViewFactory = std::function<DataView*(const ViewContext&, QWidget* parent)>;

// Factory of a view class with the constructor (const ViewContext&, QWidget* parent).
template <typename View> DataViewFactory makeDataViewFactory() {
    return [](const ViewContext& context, QWidget* parent) -> DataView* {
        return new View(context, parent);
    };
}

// Gives the main window the factories of the data views (dataviews.cpp: one line per view).
void installDataViews(MainWindow& window);

} // namespace tamso
