/*
 * Holds an easing curve as a type code plus up to four control values, stored inside the object so
 * that copies are plain and independent. Callers choose a type first, then adjust its values
 * through setC() or the handle setters, because a change of type replaces the values. trueT() then
 * maps progress through the curve.
 */
#ifndef TWEENINFO_H
#define TWEENINFO_H

#include <initializer_list>

#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>

class QPainter;
class QRectF;
class QXmlStreamWriter;

// Easing curve that a key applies on the way to the next key. A plain value
// type: the curve type code and its control values c1, c2, ...
class TweenInfo
{
public:
    // The numbers carry meaning: a code of 0 or more marks a polynomial with code + 1 control
    // values, which is1D() and polynomialT() depend on, and the lookup by name walks from the
    // first code to the last.
    enum CurveType {
        BezierCurve = -3,
        InstantCurve = -2,
        LinearCurve = -1,
        QuadraticCurve = 0,
        CubicCurve = 1,
        QuarticCurve = 2,
        QuinticCurve = 3
    };

    TweenInfo() = default;
    explicit TweenInfo(double c1);
    TweenInfo(double c1, double c2);
    TweenInfo(double c1, double c2, double c3);
    TweenInfo(double c1, double c2, double c3, double c4);

    // Needed beside the constructors because four plain doubles already mean a quintic curve.
    static TweenInfo createBezier(double x1, double y1, double x2, double y2);
    static TweenInfo instantInfo();

    int curveType() const { return type; }
    bool isLinear() const { return type == LinearCurve; }
    bool isInstant() const { return type == InstantCurve; }
    bool isQuadratic() const { return type == QuadraticCurve; }
    bool isCubic() const { return type == CubicCurve; }
    bool isQuartic() const { return type == QuarticCurve; }
    bool isQuintic() const { return type == QuinticCurve; }
    bool isBezier() const { return type == BezierCurve; }
    bool is1D() const { return type >= 0; }
    bool isEased() const { return is1D() || isBezier(); }

    int cCount() const { return c.size(); }
    // Yields 0 for a value the curve does not have, so callers need no range check.
    double cAt(int i) const { return (i >= 0 && i < c.size()) ? c.at(i) : 0.0; }

    QString curveTypeName() const { return curveTypeString(type); }
    QString curveTypeString() const { return curveTypeString(type); }
    static QString curveTypeString(int code);

    void setCurveToLinear();
    void setCurveToInstant();
    void setCurveToQuadratic();
    void setCurveToCubic();
    void setCurveToQuartic();
    void setCurveToQuintic();
    void setCurveToBezier();
    void setCurveType(int code);
    void setCurveType(const QString& name);
    void setCurveTypeToBezier(double x1, double y1, double x2, double y2);

    // Clamped to -2..3; out-of-range indexes and non-finite values are ignored.
    void setC(int i, double v);
    // Bezier handles: x clamped to 0..1, y as in setC.
    void setIn(double x, double y);
    void setOut(double x, double y);

    // The result can leave 0..1: a quadratic with c1 = 3 gives 1.75 at t = 0.5.
    double trueT(double t) const;
    void drawCurve(QPainter* painter, const QRectF& rect) const;

    void writeAsAttributesToStream(QXmlStreamWriter* writer) const;
    void writeAsAttributesToJson(QMap<QString, QVariant>* map) const;

    bool operator==(const TweenInfo& other) const;
    bool operator!=(const TweenInfo& other) const { return !(*this == other); }

private:
    void switchTo(int code, std::initializer_list<double> defaults);
    void setHandle(int first, double x, double y);
    double polynomialT(double t) const;
    double bezierT(double t) const;

    // The control values, held in place: a key's curve is read by every pose
    // that blends from it, and a copy costs no allocation.
    class Controls
    {
    public:
        Controls() = default;
        Controls(std::initializer_list<double> values) { *this = values; }
        Controls& operator=(std::initializer_list<double> values)
        {
            count = 0;
            for (double value : values) {
                if (count < MaxControls)
                    held[count++] = value;
            }
            // Clears what a longer earlier list left behind; values past the fourth were dropped
            // above.
            for (int i = count; i < MaxControls; ++i)
                held[i] = 0.0;
            return *this;
        }
        int size() const { return count; }
        // No range check here or in operator[]: the index must be below size(), as cAt() and
        // setC() ensure.
        double at(int i) const { return held[i]; }
        double& operator[](int i) { return held[i]; }
        void clear() { *this = Controls(); }

    private:
        // Enough for quintic and Bezier. A higher degree would also need a larger point array in
        // polynomialT().
        static constexpr int MaxControls = 4;
        int count = 0;
        double held[MaxControls] = {};
    };

    int type = LinearCurve;
    Controls c;
};

#endif
