// Classification and second opinion (not built yet).
#include "analysis/Analyse.h"
#include "analysis/Lauf.h"

void Analyse::einordnen(Lauf&) {}
void Analyse::zweitmeinungEinholen(Lauf&) {}
