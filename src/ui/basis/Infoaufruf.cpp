/*
 * Keeps one opener callback for the whole program in a function-local static, created on first
 * use; setting replaces it.
 */
#include "ui/basis/Infoaufruf.h"

#include <utility>

namespace Infoaufruf {

namespace {
std::function<void(Zustand&)>& oeffner()
{
    static std::function<void(Zustand&)> gesetzt;
    return gesetzt;
}
} // namespace

void setzen(std::function<void(Zustand&)> neu)
{
    oeffner() = std::move(neu);
}

void oeffnen(Zustand& z)
{
    if (oeffner())
        oeffner()(z);
}

} // namespace Infoaufruf
