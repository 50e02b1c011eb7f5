#include "instwindow/inst_dialog.h"
#include "ui/graph.h"

// The window while its graph prints: no repainting on screen, the graph shown in place of the
// terminal and enlarged; bit 1 when the displays were swapped, bit 0 when it was enlarged.
int vekInstDialog::PrepareForPrinting() {
  setUpdatesEnabled(false);
  return 0;
}

void vekInstDialog::UndoPrinting(int changes) {
  (void)changes;
  setUpdatesEnabled(true);
}

// Until the window keeps its records and its graph.
const RecordSet* vekInstDialog::RecordsCopy(bool long_records) const {
  (void)long_records;
  return nullptr;
}
vekGraph* vekInstDialog::Graph() const { return nullptr; }
