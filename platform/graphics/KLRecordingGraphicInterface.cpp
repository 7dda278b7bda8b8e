/*
 * Wraps a graphic interface so that drawing calls end up as comparable entries in a log. An
 * operation builds its entry with TCallBuilder, appends it to the shared TKLGraphicLog and then,
 * when there is an inner interface, forwards the call. The contexts handed out are
 * TRecordingContext wrappers, so a wrapper is exchanged for the inner context before a call goes
 * on. The wrapper also mirrors pen and fill, which lets queries be answered when nothing is drawn.
 * A context must come from OpenContext and go back through CloseContext, which frees it.
 */
#include "graphics/KLRecordingGraphicInterface.h"

#include <cstdio>

#include "graphics/KLCairoGraphicInterface.h"
#include "graphics/KLCanvas.h"

namespace {

// The context callers hold. OpenContext allocates it and CloseContext deletes it; the inner
// context it points to belongs to the inner interface, which must close it.
class TRecordingContext : public TKLGraphicContext {
public:
    // Stays null when there is no inner interface.
    TKLGraphicContext* Inner = nullptr;
    TCanvas* Canvas = nullptr;
    // What was set, for the answers of an interface without an inner one.
    TKLPenInfo Pen;
    // Updated with an inner interface too, but read back only without one.
    TKLFillState Fill;
};

// The checked cast gives null both for a null context and for one of another type, so callers test
// the result before touching the mirrored state.
TRecordingContext* Ctx(TKLGraphicContext* Context) {
    return dynamic_cast<TRecordingContext*>(Context);
}
// A context that is null or not one of these wrappers turns into null, and that null is what the
// inner interface is given.
TKLGraphicContext* InnerOf(TKLGraphicContext* Context) {
    TRecordingContext* C = Ctx(Context);
    return C ? C->Inner : nullptr;
}

// The top byte picks the width: 0x0000FF becomes "$0000FF", while 0xFF000005 needs all eight
// digits and becomes "$FF000005". The cast to unsigned comes before the shift so that a negative
// colour does not drag its sign along. The longest text is nine characters plus the terminator,
// which fits the buffer.
std::string ColorText(TColor Color) {
    char Buf[16];
    std::snprintf(Buf, sizeof Buf, (static_cast<uint32_t>(Color) >> 24) ? "$%08X" : "$%06X",
                  static_cast<uint32_t>(Color));
    return Buf;
}

// Ten significant digits without trailing zeros keep the texts stable: 90.0 gives "90", and 0.1 +
// 0.2 gives "0.3" in spite of its rounding error.
std::string RealText(double V) {
    char Buf[32];
    std::snprintf(Buf, sizeof Buf, "%.10g", V);
    return Buf;
}

// Builds one log entry argument by argument.
class TCallBuilder {
public:
    // Query marks an entry that only asks for something; Texts drops such entries unless told
    // otherwise.
    explicit TCallBuilder(const char* Op, bool Query = false) {
        FCall.Op = Op;
        FCall.Query = Query;
    }
    TCallBuilder& Int(int64_t V) { return Add(V, std::to_string(V)); }
    TCallBuilder& Color(TColor V) { return Add(V, ColorText(V)); }
    TCallBuilder& Bool(bool V) { return Add(V ? 1 : 0, V ? "1" : "0"); }
    // Logs the four edges, not a position and a size: a box from 10,20 that is 30 wide and 40 high
    // reads "10,20,40,60".
    TCallBuilder& Box(const TRect& R) { return Int(R.Left).Int(R.Top).Int(R.Right).Int(R.Bottom); }
    // Numbers are sorted by kind into Ints and Reals, but their texts share FArgs and so keep the
    // argument order. Box(0,0,40,40), Real(-90), Real(90) gives Ints {0,0,40,40}, Reals {-90,90}
    // and the text "0,0,40,40,-90,90".
    TCallBuilder& Real(double V) {
        FCall.Reals.push_back(V);
        Sep();
        FArgs += RealText(V);
        return *this;
    }
    // The points are copied into the entry, so the caller's array need not outlive the call. An
    // empty span adds nothing, which leaves a text such as "Polygon()".
    TCallBuilder& Points(std::span<const TPoint> Points) {
        for (const TPoint& P : Points) {
            FCall.Points.push_back(P);
            Sep();
            FArgs += "(" + std::to_string(P.X) + "," + std::to_string(P.Y) + ")";
        }
        return *this;
    }
    // Ends the chain: the text is put together while Op is still in place, then the entry is moved
    // out. The builder is spent afterwards and must not be used again.
    TKLGraphicCall Done() {
        FCall.Text = FCall.Op + "(" + FArgs + ")";
        return std::move(FCall);
    }

private:
    TKLGraphicCall FCall;
    std::string FArgs;

    // An empty FArgs stands for "no argument yet". This works because each argument appends at
    // least one character.
    void Sep() {
        if (!FArgs.empty()) FArgs += ",";
    }
    TCallBuilder& Add(int64_t V, const std::string& Text) {
        FCall.Ints.push_back(V);
        Sep();
        FArgs += Text;
        return *this;
    }
};

}  // namespace

// The entry is complete before the lock is taken, so the lock covers only the append. Entries from
// several threads are ordered by who gets the lock first.
void TKLGraphicLog::Add(TKLGraphicCall Call) {
    std::lock_guard<std::mutex> Guard(FLock);
    FCalls.push_back(std::move(Call));
}

void TKLGraphicLog::Clear() {
    std::lock_guard<std::mutex> Guard(FLock);
    FCalls.clear();
}

// Returns a copy taken under the lock, so the caller can walk it while other threads go on
// logging; calls added later do not appear in it.
std::vector<TKLGraphicCall> TKLGraphicLog::Calls() const {
    std::lock_guard<std::mutex> Guard(FLock);
    return FCalls;
}

std::vector<std::string> TKLGraphicLog::Texts(bool WithQueries) const {
    std::lock_guard<std::mutex> Guard(FLock);
    std::vector<std::string> Result;
    for (const TKLGraphicCall& C : FCalls)
        if (WithQueries || !C.Query) Result.push_back(C.Text);
    return Result;
}

// Compares the whole name, so "Polygon" does not bring in "PathPolygon". Queries are included
// here, unlike in the default Texts.
std::vector<TKLGraphicCall> TKLGraphicLog::CallsOf(const std::string& Op) const {
    std::lock_guard<std::mutex> Guard(FLock);
    std::vector<TKLGraphicCall> Result;
    for (const TKLGraphicCall& C : FCalls)
        if (C.Op == Op) Result.push_back(C);
    return Result;
}

// A null Log is replaced by a fresh one, so FLog is never null and both the methods and Log() use
// it without a test.
TKLRecordingGraphicInterface::TKLRecordingGraphicInterface(std::shared_ptr<TKLGraphicLog> Log,
                                                           std::unique_ptr<TKLGraphicInterface> Inner)
    : FLog(Log ? std::move(Log) : std::make_shared<TKLGraphicLog>()), FInner(std::move(Inner)) {}

TKLRecordingGraphicInterface::~TKLRecordingGraphicInterface() = default;

// The wrapper is made even without an inner interface, since pen and fill need a place to be
// remembered. The caller must hand it back to CloseContext to have it freed.
TKLGraphicContext* TKLRecordingGraphicInterface::OpenContext(TCanvas& Canvas, bool InPaint) {
    FLog->Add(TCallBuilder("OpenContext").Bool(InPaint).Done());
    auto C = new TRecordingContext;
    C->Canvas = &Canvas;
    if (FInner) C->Inner = FInner->OpenContext(Canvas, InPaint);
    return C;
}

// The call is logged even for a null or foreign context, which is then left alone. The inner
// context is closed before the wrapper is deleted, because the wrapper holds the only pointer to
// it here.
void TKLRecordingGraphicInterface::CloseContext(TKLGraphicContext* Context, bool InPaint) {
    FLog->Add(TCallBuilder("CloseContext").Bool(InPaint).Done());
    TRecordingContext* C = Ctx(Context);
    if (!C) return;
    if (FInner && C->Inner) FInner->CloseContext(C->Inner, InPaint);
    delete C;
}

// Answered from the wrapper with or without an inner interface; the inner one is not asked.
TCanvas* TKLRecordingGraphicInterface::GetContextCanvas(TKLGraphicContext* Context) {
    FLog->Add(TCallBuilder("GetContextCanvas", true).Done());
    TRecordingContext* C = Ctx(Context);
    return C ? C->Canvas : nullptr;
}

int TKLRecordingGraphicInterface::GetCanvasPixelsPerInch(TCanvas& Canvas) {
    FLog->Add(TCallBuilder("GetCanvasPixelsPerInch", true).Done());
    return FInner ? FInner->GetCanvasPixelsPerInch(Canvas) : Canvas.PixelsPerInch;
}

void TKLRecordingGraphicInterface::SetDrawingSwitch(bool On) {
    FLog->Add(TCallBuilder("SetDrawingSwitch").Bool(On).Done());
    if (FInner) FInner->SetDrawingSwitch(On);
}

// The style is logged as its ordinal, so a solid pen shows up as a number after the width.
void TKLRecordingGraphicInterface::SetPen(TKLGraphicContext* Context, TColor Color, int Width,
                                          TPenStyle Style) {
    FLog->Add(TCallBuilder("SetPen").Color(Color).Int(Width).Int(Style).Done());
    if (TRecordingContext* C = Ctx(Context)) C->Pen = {Color, Width, Style};
    if (FInner) FInner->SetPen(InnerOf(Context), Color, Width, Style);
}

TKLPenInfo TKLRecordingGraphicInterface::GetPen(TKLGraphicContext* Context) {
    FLog->Add(TCallBuilder("GetPen", true).Done());
    // With an inner interface its answer counts, not the mirrored pen, so callers see what the
    // drawing side really holds.
    if (FInner) return FInner->GetPen(InnerOf(Context));
    TRecordingContext* C = Ctx(Context);
    return C ? C->Pen : TKLPenInfo();
}

void TKLRecordingGraphicInterface::SetFill(TKLGraphicContext* Context, TColor Color, int Alpha) {
    FLog->Add(TCallBuilder("SetFill").Color(Color).Int(Alpha).Done());
    if (TRecordingContext* C = Ctx(Context)) {
        // Starting from a default state drops whatever an earlier gradient left behind. For clNone
        // nothing more is set, so the default state stands for "no fill".
        C->Fill = TKLFillState();
        if (Color != clNone) {
            C->Fill.Kind = TKLFillState::fkSolid;
            C->Fill.Color = Color;
            C->Fill.Alpha = Alpha;
        }
    }
    if (FInner) FInner->SetFill(InnerOf(Context), Color, Alpha);
}

TColor TKLRecordingGraphicInterface::GetFillColor(TKLGraphicContext* Context) {
    FLog->Add(TCallBuilder("GetFillColor", true).Done());
    if (FInner) return FInner->GetFillColor(InnerOf(Context));
    TRecordingContext* C = Ctx(Context);
    return C ? C->Fill.Color : clNone;
}

// The entry holds nine integers: the four edges, both colours, the direction flag and both alphas.
// Color1 is therefore Ints[4] and Alpha1 is Ints[7].
void TKLRecordingGraphicInterface::SetGradientFill(TKLGraphicContext* Context, int Left, int Top, int Right,
                                                   int Bottom, TColor Color1, TColor Color2, bool Vertical,
                                                   int Alpha1, int Alpha2) {
    FLog->Add(TCallBuilder("SetGradientFill")
                  .Box(TRect(Left, Top, Right, Bottom))
                  .Color(Color1)
                  .Color(Color2)
                  .Bool(Vertical)
                  .Int(Alpha1)
                  .Int(Alpha2)
                  .Done());
    if (TRecordingContext* C = Ctx(Context)) {
        C->Fill = TKLFillState();
        C->Fill.Kind = TKLFillState::fkGradient;
        C->Fill.GradientRect = TRect(Left, Top, Right, Bottom);
        C->Fill.Color1 = Color1;
        C->Fill.Alpha1 = Alpha1;
        // The second colour and alpha share the fields a solid fill uses. Without an inner
        // interface, GetFillColor after a gradient from red to blue therefore answers blue.
        C->Fill.Color = Color2;
        C->Fill.Alpha = Alpha2;
        C->Fill.Vertical = Vertical;
    }
    if (FInner)
        FInner->SetGradientFill(InnerOf(Context), Left, Top, Right, Bottom, Color1, Color2, Vertical, Alpha1,
                                Alpha2);
}

// Paints directly and leaves the mirrored fill as it was, unlike SetGradientFill.
void TKLRecordingGraphicInterface::GradientRectangle(TKLGraphicContext* Context, int Left, int Top, int Right,
                                                     int Bottom, TColor Color1, TColor Color2,
                                                     bool Vertical) {
    FLog->Add(TCallBuilder("GradientRectangle")
                  .Box(TRect(Left, Top, Right, Bottom))
                  .Color(Color1)
                  .Color(Color2)
                  .Bool(Vertical)
                  .Done());
    if (FInner)
        FInner->GradientRectangle(InnerOf(Context), Left, Top, Right, Bottom, Color1, Color2, Vertical);
}

TKLFillState TKLRecordingGraphicInterface::SaveFill(TKLGraphicContext* Context) {
    FLog->Add(TCallBuilder("SaveFill").Done());
    if (FInner) return FInner->SaveFill(InnerOf(Context));
    TRecordingContext* C = Ctx(Context);
    return C ? C->Fill : TKLFillState();
}

// The entry carries no colour; a reader of the log finds it in the SetPen before. The mirror takes
// the pen's colour with the default alpha, and a clNone pen leaves no fill.
void TKLRecordingGraphicInterface::FillWithPenColor(TKLGraphicContext* Context) {
    FLog->Add(TCallBuilder("FillWithPenColor").Done());
    if (TRecordingContext* C = Ctx(Context)) {
        C->Fill = TKLFillState();
        if (C->Pen.Color != clNone) {
            C->Fill.Kind = TKLFillState::fkSolid;
            C->Fill.Color = C->Pen.Color;
        }
    }
    if (FInner) FInner->FillWithPenColor(InnerOf(Context));
}

// The saved state replaces the mirrored fill whole, gradient fields included. Its contents are not
// logged: the text is just "RestoreFill()".
void TKLRecordingGraphicInterface::RestoreFill(TKLGraphicContext* Context, const TKLFillState& Saved) {
    FLog->Add(TCallBuilder("RestoreFill").Done());
    if (TRecordingContext* C = Ctx(Context)) C->Fill = Saved;
    if (FInner) FInner->RestoreFill(InnerOf(Context), Saved);
}

void TKLRecordingGraphicInterface::SetEdgeSmoothing(TKLGraphicContext* Context, bool On) {
    FLog->Add(TCallBuilder("SetEdgeSmoothing").Bool(On).Done());
    if (FInner) FInner->SetEdgeSmoothing(InnerOf(Context), On);
}

void TKLRecordingGraphicInterface::Polygon(TKLGraphicContext* Context, std::span<const TPoint> Points) {
    FLog->Add(TCallBuilder("Polygon").Points(Points).Done());
    if (FInner) FInner->Polygon(InnerOf(Context), Points);
}

void TKLRecordingGraphicInterface::Ellipse(TKLGraphicContext* Context, const TRect& R) {
    FLog->Add(TCallBuilder("Ellipse").Box(R).Done());
    if (FInner) FInner->Ellipse(InnerOf(Context), R);
}

void TKLRecordingGraphicInterface::Rectangle(TKLGraphicContext* Context, const TRect& R) {
    FLog->Add(TCallBuilder("Rectangle").Box(R).Done());
    if (FInner) FInner->Rectangle(InnerOf(Context), R);
}

void TKLRecordingGraphicInterface::Line(TKLGraphicContext* Context, int X1, int Y1, int X2, int Y2) {
    FLog->Add(TCallBuilder("Line").Int(X1).Int(Y1).Int(X2).Int(Y2).Done());
    if (FInner) FInner->Line(InnerOf(Context), X1, Y1, X2, Y2);
}

void TKLRecordingGraphicInterface::Arc(TKLGraphicContext* Context, const TRect& R, double Start,
                                       double Sweep) {
    FLog->Add(TCallBuilder("Arc").Box(R).Real(Start).Real(Sweep).Done());
    if (FInner) FInner->Arc(InnerOf(Context), R, Start, Sweep);
}

// The edges are packed into a rectangle only for logging, so a pie's entry has the same layout as
// an arc's; the inner interface still gets four separate numbers.
void TKLRecordingGraphicInterface::Pie(TKLGraphicContext* Context, int Left, int Top, int Right, int Bottom,
                                       double Start, double Sweep) {
    FLog->Add(TCallBuilder("Pie").Box(TRect(Left, Top, Right, Bottom)).Real(Start).Real(Sweep).Done());
    if (FInner) FInner->Pie(InnerOf(Context), Left, Top, Right, Bottom, Start, Sweep);
}

// No path is gathered here: each path call is logged and forwarded on its own. Without an inner
// interface nothing checks that BeginPath and EndPath pair up; the log merely shows the order.
void TKLRecordingGraphicInterface::BeginPath(TKLGraphicContext* Context) {
    FLog->Add(TCallBuilder("BeginPath").Done());
    if (FInner) FInner->BeginPath(InnerOf(Context));
}

void TKLRecordingGraphicInterface::EndPath(TKLGraphicContext* Context) {
    FLog->Add(TCallBuilder("EndPath").Done());
    if (FInner) FInner->EndPath(InnerOf(Context));
}

// With an outline and fill mode 0 the text is "FillPath(1,0)".
void TKLRecordingGraphicInterface::FillPath(TKLGraphicContext* Context, bool Outline, int FillMode) {
    FLog->Add(TCallBuilder("FillPath").Bool(Outline).Int(FillMode).Done());
    if (FInner) FInner->FillPath(InnerOf(Context), Outline, FillMode);
}

void TKLRecordingGraphicInterface::PathEllipse(TKLGraphicContext* Context, const TRect& R) {
    FLog->Add(TCallBuilder("PathEllipse").Box(R).Done());
    if (FInner) FInner->PathEllipse(InnerOf(Context), R);
}

void TKLRecordingGraphicInterface::PathPolygon(TKLGraphicContext* Context, std::span<const TPoint> Points) {
    FLog->Add(TCallBuilder("PathPolygon").Points(Points).Done());
    if (FInner) FInner->PathPolygon(InnerOf(Context), Points);
}

void TKLRecordingGraphicInterface::PathLine(TKLGraphicContext* Context, int X1, int Y1, int X2, int Y2) {
    FLog->Add(TCallBuilder("PathLine").Int(X1).Int(Y1).Int(X2).Int(Y2).Done());
    if (FInner) FInner->PathLine(InnerOf(Context), X1, Y1, X2, Y2);
}

void TKLRecordingGraphicInterface::PathArc(TKLGraphicContext* Context, const TRect& R, double Start,
                                           double Sweep) {
    FLog->Add(TCallBuilder("PathArc").Box(R).Real(Start).Real(Sweep).Done());
    if (FInner) FInner->PathArc(InnerOf(Context), R, Start, Sweep);
}

void TKLRecordingGraphicInterface::CloseFigure(TKLGraphicContext* Context) {
    FLog->Add(TCallBuilder("CloseFigure").Done());
    if (FInner) FInner->CloseFigure(InnerOf(Context));
}

// This and the other canvas calls take no context, so there is nothing to unwrap and no mirrored
// state changes. The canvas is not logged, so entries for two canvases cannot be told apart.
void TKLRecordingGraphicInterface::FillRectOnCanvas(TCanvas& Canvas, const TRect& R, TColor Color,
                                                    int Alpha) {
    FLog->Add(TCallBuilder("FillRectOnCanvas").Box(R).Color(Color).Int(Alpha).Done());
    if (FInner) FInner->FillRectOnCanvas(Canvas, R, Color, Alpha);
}

// Without an inner interface the canvas keeps its pen; only the log shows the request.
void TKLRecordingGraphicInterface::SetCanvasPen(TCanvas& Canvas, TColor Color, int Width, TPenStyle Style) {
    FLog->Add(TCallBuilder("SetCanvasPen").Color(Color).Int(Width).Int(Style).Done());
    if (FInner) FInner->SetCanvasPen(Canvas, Color, Width, Style);
}

void TKLRecordingGraphicInterface::SetCanvasBrush(TCanvas& Canvas, TColor Color, int Alpha) {
    FLog->Add(TCallBuilder("SetCanvasBrush").Color(Color).Int(Alpha).Done());
    if (FInner) FInner->SetCanvasBrush(Canvas, Color, Alpha);
}

void TKLRecordingGraphicInterface::CanvasRectangle(TCanvas& Canvas, const TRect& R) {
    FLog->Add(TCallBuilder("CanvasRectangle").Box(R).Done());
    if (FInner) FInner->CanvasRectangle(Canvas, R);
}

// The factory captures its own share of the log, so FLog must be initialised first; it is because
// the class declares it before FOverride. Interfaces made by the factory hold shares too, so the
// log outlives the scope for as long as one of them exists.
TKLGraphicRecorderScope::TKLGraphicRecorderScope(bool Draw)
    : FLog(std::make_shared<TKLGraphicLog>()),
      FOverride([Log = FLog, Draw]() -> std::unique_ptr<TKLGraphicInterface> {
          // Each factory call makes a new recording interface, with a Cairo interface of its own
          // when Draw is set, but all of them write to the same log.
          return std::make_unique<TKLRecordingGraphicInterface>(
              Log, Draw ? std::make_unique<TKLCairoGraphicInterface>() : nullptr);
      }) {}
