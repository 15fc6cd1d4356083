#pragma once

// GraphicsState: the complete graphics state (transformation, clipping, colours, line
// parameters and the parameters only an ExtGState sets) that the content loader keeps while it
// interprets operators and that every painted element carries as a copy. A copy shares the clip
// list, the colour spaces, the colours and the soft mask (nothing changes them in place: a new
// value replaces the pointer) and copies everything else. The state configures pens for
// stroking, and writes itself back into a content stream as the operators that bring the stream
// from the state already established there (recorded on a GraphicsStateStack) to this one.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/content/operators/PDFOperator.h"
#include "engine/objects/base/AString.h"
#include "engine/objects/geometry/Matrix.h"

namespace Zelk {

class ClipList;
class Color;
class ColorSpace;
class CPDF_File;
class GraphicsStateStack;
class PageRepository;
class Pen;
class Repository;
class SoftMask;

// The rendering intents, as /RI and ri name them.
enum RenderingIntent : int32_t
{
    kIntentAbsoluteColorimetric = 0,
    kIntentRelativeColorimetric = 1,
    kIntentSaturation = 2,
    kIntentPerceptual = 3,
};

// The intent's name; RelativeColorimetric for a number outside 0 to 3.
const char* RenderingIntentName(int32_t intent);
// The intent a name stands for; -1 for any other name.
int32_t RenderingIntentOf(const char* name);

class GraphicsState
{
public:
    // The default state: identity CTM (bound to the listener when one is given), no clipping,
    // DeviceGray colour spaces of the document's repository and DeviceGray 0.0 colours, line
    // width 1, miter limit 10, caps and joins 0, solid, RelativeColorimetric, Normal blend, no
    // soft mask, opaque, no overprint, flatness 1, smoothness 0.01.
    explicit GraphicsState(Repository& repository, ITransformer* ctmListener = nullptr);
    // The CTM's values without its listener; shared pointers shared, the rest copied.
    GraphicsState(const GraphicsState& other) = default;
    // As the copy, but the CTM keeps its own listener and tells it of the new values.
    GraphicsState& operator=(const GraphicsState& other) = default;
    ~GraphicsState();

    // Sets the pen for stroking a path in this state: width, miter limit, cap and join, and the
    // dash pattern in multiples of the width (an odd count of dashes is repeated once, so that
    // dashes and gaps alternate) with the phase as its offset. A line width of 0 (or below) is
    // the thinnest line the device shows, one pixel at any scale, whose dashes then count in
    // pixels.
    void ConfigurePen(Pen& pen) const;

    // Appends to the operators what brings the stream written so far from the state recorded on
    // the stack to this one, and records this state there. Clipping goes through q/Q levels: a
    // clip list other than the one in force closes the clipped level (Q) and opens one for this
    // list (q and the clips); no clip list closes it. The other parameters are written as they
    // differ from the state in force, or as they differ from the defaults at the outermost
    // level; those that only an ExtGState can set are gathered into a new ExtGState resource,
    // named by the resource dictionary and set with gs. The CTM is not written: every element
    // brackets its own with q, cm and Q. Errors of the resource dictionary pass to the caller,
    // with the operators appended so far left in the list.
    void WriteState(OperatorList& operators, PageRepository& resources, GraphicsStateStack& stack,
                    CPDF_File& file) const;
    // Whether the soft mask is placed by a matrix other than the identity (the CTM in force where
    // its ExtGState was applied): such a mask cannot be set at the stream's outermost level, where
    // the writer keeps the identity, and goes where the element sets its matrix (WritePlacement).
    // WriteState leaves it out and records the mask in force as unchanged.
    bool HasPlacedSoftMask() const;
    // Whether the element must set something inside its own q before its matrix: a placed soft
    // mask, or an ExtGState kept as read.
    bool NeedsPlacement() const { return HasPlacedSoftMask() || !extGStatesAsRead.empty(); }
    // Whether two states set the same inside their elements' q (WritePlacement) apart from the
    // target matrix.
    bool SamePlacement(const GraphicsState& other) const;
    // Inside the element's own q: the gs of each ExtGState kept as read, under the matrix in
    // force where the content applied it, and the gs that sets its placed soft mask (under the
    // mask's matrix, an ExtGState holding the mask alone), each after the cm that brings the
    // matrix written so far to its own; then the cm that brings it to the target (the element's
    // CTM, or the base of a text object). A cm of exactly the identity is left out.
    void WritePlacement(OperatorList& operators, PageRepository& resources, const Matrix& target) const;
    // After the last element of a stream: appends Q for every level the writer left open, until
    // the stack is back at its bottom entry (or holds keep entries), so that the stream is
    // balanced and whatever is appended after it is not clipped. A marked-content block closes
    // the levels opened inside it before its EMC: readers expect q and Q within it.
    static void CloseLevels(OperatorList& operators, GraphicsStateStack& stack, size_t keep = 1);

    Matrix ctm;
    std::shared_ptr<ClipList> clipList;
    std::shared_ptr<ColorSpace> fillColorSpace;
    std::shared_ptr<ColorSpace> strokeColorSpace;
    std::shared_ptr<Color> fillColor;
    std::shared_ptr<Color> strokeColor;
    float lineWidth = 1.0f;
    float miterLimit = 10.0f;
    int32_t lineCap = 0;
    int32_t lineJoin = 0;
    std::vector<float> dashArray;
    float dashPhase = 0.0f;
    int32_t renderingIntent = kIntentRelativeColorimetric;
    bool strokeAdjustment = false;
    int32_t blendMode = 0;
    std::shared_ptr<SoftMask> softMask;
    float strokeAlpha = 1.0f;
    float fillAlpha = 1.0f;
    bool alphaIsShape = false;
    bool overprintStroke = false;
    bool overprintFill = false;
    int32_t overprintMode = 0;
    float flatness = 1.0f;
    float smoothness = 0.01f;
    // The ExtGStates whose gs the loader could not apply (an entry that does not load), each with
    // the CTM in force at its gs: nothing of them is drawn here, but they are written back under
    // their names with their entries as read (WritePlacement), so that readers that can use them
    // draw the page as before.
    struct ExtGStateAsRead
    {
        CAString name;
        Matrix ctm;
    };
    std::vector<ExtGStateAsRead> extGStatesAsRead;
};

} // namespace Zelk
