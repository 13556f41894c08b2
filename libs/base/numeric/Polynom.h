// Polynom<T>: a polynomial held as a 1 x (degree + 1) row matrix of
// coefficients, with the product of polynomials, the product of a matrix and
// a number and the Bernstein basis polynomials of the curve code.
#pragma once

#include "numeric/UMat.h"

// Polynomial of coefficients held as one row: the coefficient of t^k in
// column k.
template <class T>
class Polynom : public ReferenceQelOB {
public:
    Polynom() = default;
    explicit Polynom(const UMat<T>& coefficients) : m_coefficients(coefficients) {}
    Polynom(const Polynom& other) : ReferenceQelOB(), m_coefficients(other.m_coefficients) {}
    Polynom& operator=(const Polynom& other)
    {
        m_coefficients = other.m_coefficients;
        return *this;
    }

    const UMat<T>& getCoefficients() const { return m_coefficients; }
    int getCount() const { return m_coefficients.getColumns(); }
    T getCoefficient(int k) const { return m_coefficients.get(0, k); }
    // Value at t (Horner).
    T evaluate(T t) const
    {
        T sum = T();
        for (int k = getCount() - 1; k >= 0; --k)
            sum = sum * t + getCoefficient(k);
        return sum;
    }
    CQelString toString() override;

private:
    UMat<T> m_coefficients;
};

// Product of two polynomials given as coefficient rows (row 0 of each is
// read); empty when either has no coefficient.
UMat<double> polynomialProduct(const UMat<double>& a, const UMat<double>& b);
// Every element times s.
UMat<double> operator*(const UMat<double>& m, double s);
// The Bernstein basis polynomial (n over i) t^i (1 - t)^(n - i), n + 1
// coefficients by ascending power; empty unless 0 <= i <= n.
Polynom<double> bernsteinPolynom(int i, int n);

template <>
CQelString Polynom<double>::toString();
