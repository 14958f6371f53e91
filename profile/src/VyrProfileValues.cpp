/*
 * Empties a profile, zeroing its counts together with its arrays.
 */
#include <vyr/VyrProfileValues.h>

void CVyrProfileValues::Clear() noexcept {
  m_nSamples = 0;
  m_nRows = 0;
  m_nChannels = 0;
  m_nWidth = 0;
  // Clearing a vector keeps its capacity allocated.
  m_Values.clear();
  m_Inside.clear();
  m_Points.RemoveAll();
}
