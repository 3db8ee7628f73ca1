// A fixed N x N grid of values, row-major; the engine's group maps are
// Matrix<int, 9> (the region 0-8 of each cell).
#pragma once

template <typename T, int N>
struct Matrix {
  T cells[N][N];

  T* operator[](int row) { return cells[row]; }
  const T* operator[](int row) const { return cells[row]; }
  T& at(int cell) { return cells[cell / N][cell % N]; }
  const T& at(int cell) const { return cells[cell / N][cell % N]; }
};
