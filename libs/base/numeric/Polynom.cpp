#include "numeric/Polynom.h"

#include <charconv>
#include <string>

#include "math/Vector.h"

namespace {

// Fixed notation with six decimals, as "%f" prints a float, without the
// locale.
CQelString floatText(double value)
{
    char buf[400];
    auto result = std::to_chars(buf, buf + sizeof buf, static_cast<double>(static_cast<float>(value)),
                                std::chars_format::fixed, 6);
    std::u16string text(buf, result.ptr);
    return CQelString(text.c_str());
}

CQelString intText(int value)
{
    char buf[16];
    auto result = std::to_chars(buf, buf + sizeof buf, value);
    std::u16string text(buf, result.ptr);
    return CQelString(text.c_str());
}

template <class T>
CQelString elementText(T value);
template <>
CQelString elementText<double>(double value)
{
    return floatText(value);
}
template <>
CQelString elementText<int>(int value)
{
    return intText(value);
}

template <class T>
CQelString matrixText(const UMat<T>& m)
{
    CQelString out;
    const int rows = m.getRows(), columns = m.getColumns();
    for (int r = 0; r < rows; ++r) {
        out.append(r == 0 ? u"[" : u" ");
        for (int c = 0; c < columns; ++c) {
            CQelString cell = elementText<T>(m.get(r, c));
            cell.padLeft(8);
            out.append(u' ');
            out.append(cell);
        }
        out.append(r == rows - 1 ? u" ]" : u";\n");
    }
    return out;
}

} // namespace

template <>
CQelString UMat<double>::toString()
{
    return matrixText(*this);
}

template <>
CQelString UMat<int>::toString()
{
    return matrixText(*this);
}

template <>
CQelString Polynom<double>::toString()
{
    CQelString out;
    for (int k = getCount() - 1; k >= 0; --k) {
        out.append(floatText(getCoefficient(k)));
        if (k == 0)
            break;
        out.append(u" x^");
        out.append(intText(k));
        out.append(u" + ");
    }
    return out;
}

UMat<double> polynomialProduct(const UMat<double>& a, const UMat<double>& b)
{
    const int na = a.getRows() > 0 ? a.getColumns() : 0;
    const int nb = b.getRows() > 0 ? b.getColumns() : 0;
    if (na == 0 || nb == 0)
        return UMat<double>();
    UMat<double> result(1, na + nb - 1);
    for (int i = 0; i <= na + nb - 2; ++i) {
        double sum = 0.0;
        for (int k = 0; k <= i; ++k) {
            if (i - k <= na - 1 && k <= nb - 1)
                sum += a.get(0, i - k) * b.get(0, k);
        }
        result.set(0, i, sum);
    }
    return result;
}

UMat<double> operator*(const UMat<double>& m, double s)
{
    if (!m.getStorage())
        return UMat<double>();
    UMat<double> result(m.getRows(), m.getColumns());
    for (int c = 0; c < m.getColumns(); ++c)
        for (int r = 0; r < m.getRows(); ++r)
            result.set(r, c, m.get(r, c) * s);
    return result;
}

Polynom<double> bernsteinPolynom(int i, int n)
{
    // The binomial coefficient is only defined for 0 <= i <= n.
    if (i < 0 || n < 0 || i > n)
        return Polynom<double>();
    const double c = binomial(n, i);
    UMat<double> p(1, i + 1);
    p.set(0, i, 1.0);
    UMat<double> q(1, 2);
    q.set(0, 0, 1.0);
    q.set(0, 1, -1.0);
    UMat<double> s(1, 1);
    s.set(0, 0, 1.0);
    for (int k = 0; k < n - i; ++k)
        s = polynomialProduct(s, q);
    p = polynomialProduct(p, s);
    p = p * c;
    return Polynom<double>(p);
}
