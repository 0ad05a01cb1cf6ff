// The module's three static class objects, in the order they are constructed: the channel calculation's
// class (which makes its settings class on the heap) and the "ECGEvents" enumeration class. Each links
// itself at the head of the static list, so registration meets the enumeration class first, then the
// settings class, then the calculation class. One translation unit keeps that order.
#include "document/ECGChannelCalculation.h"
#include "document/ECGEventEnum.h"
#include "hostframework/CalcClass.h"

namespace {

CalcClass<ECGChannelCalculation> calculationClass;
CalcEnums::CalcEnumNumericParamsClass<ECGEventEnum> eventEnumClass;

} // namespace

ICalculationClass* GetECGChannelCalculationClass() { return &calculationClass; }

IPersistClassObject* GetECGChannelCalculationSettingsClass() { return calculationClass.Settings(); }

ICalcEnumClass2* GetECGEventEnumClass() { return &eventEnumClass; }
