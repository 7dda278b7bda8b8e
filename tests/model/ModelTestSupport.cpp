/*
 * Supplies the table-model tests with two streamable visualizer classes and with passes through an
 * in-memory component stream: one helper writes an object and returns the stream's dump as text,
 * the other reads a hand-written property list into an object.
 */
#include "ModelTestSupport.h"

#include "rtl/KLComponentStream.h"
#include "rtl/KLStreams.h"

int TCountedObject::Alive = 0;

KL_IMPLEMENT_CLASS(TTestVisualizerA, TKLReportCustomValueVisualizer) {
    P.Prop("Width", &TTestVisualizerA::Width).Default(0);
}
KL_IMPLEMENT_CLASS(TTestVisualizerB, TKLReportCustomValueVisualizer) {
    P.Prop("Caption", &TTestVisualizerB::Caption);
}

TTestVisualizerClasses::TTestVisualizerClasses() {
    RegisterClasses({TTestVisualizerA::StaticClass(), TTestVisualizerB::StaticClass()});
}
TTestVisualizerClasses::~TTestVisualizerClasses() {
    UnRegisterClasses({TTestVisualizerA::StaticClass(), TTestVisualizerB::StaticClass()});
}

std::string DumpPublished(const TPersistent& Instance) {
    TMemoryStream S;
    {
        TWriter W(S);
        W.WriteObject(Instance);
    }
    // The writer's scope has closed, so its destructor has run before the stream is rewound and
    // read.
    S.SetPosition(0);
    return UnicodeToUTF8(DumpComponentStream(S));
}

void ReadWritten(TPersistent& Instance, const std::function<void(TWriter&)>& Write) {
    TMemoryStream S;
    {
        TWriter W(S);
        Write(W);
        W.WriteListEnd();
    }
    S.SetPosition(0);
    TReader R(S);
    R.ReadProperties(Instance);
}
