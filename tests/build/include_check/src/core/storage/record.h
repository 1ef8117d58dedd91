/*
 * Supplies a constant size, inline so that several sources may include it.
 */
#pragma once

inline int recordSize() { return 4; }
