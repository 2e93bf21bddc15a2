#pragma once

class QBoxLayout;

namespace tamso {

class MainWindow;
class StockSearchField;

// Puts 查股票 into the main tool bar: its caption and the search field (reached by Tab, and by
// Ctrl+F from anywhere in the window). A stock chosen there opens the holders panel on it, over
// whichever view is shown.
StockSearchField* addStockSearch(MainWindow& window, QBoxLayout& bar);

} // namespace tamso
