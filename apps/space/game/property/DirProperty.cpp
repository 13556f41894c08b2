/*
 * Keeps an angle in degrees per entity and hands it out as a unit vector in the x-z plane.
 * Registration adds the item with the default, create replaces the value for entities with a map
 * group, and getValue converts on each read, so the stored number stays in degrees.
 */
#include "property/DirProperty.h"

#include <cmath>

#include "class/ModulTable.h"
#include "entity/Entity.h"
#include "io/ValueText.h"
#include "server/NetInterfaces.h"
#include "store/DescOperator.h"
#include "store/GeneralStore.h"
#include "text/NumberFormat.h"

namespace QelGame {

QEL_REGISTER_MODUL_CLASS(DirProperty, SCode(DirProperty::classNumber), rowDirProperty);

void DirProperty::describeProperties(CEntityModulDescOperator* op, int flags)
{
    EntityProperty::describeProperties(op, flags);
    op->addSource(u"Result", new CUniversalIVarSourceAccessTemplate<CVector3>(this));
    op->addProperty(u"Default", new CUniversalVarAccessTemplate<float>(&m_defaultValue), floatToString(0.0f));
}

void DirProperty::doRegister(CNodeDescription* stateDescription)
{
    EntityProperty::doRegister(stateDescription);
    setDefault(m_defaultValue); // a stored description may have changed it
    addItem(stateDescription, getName() + u"_property");
}

void DirProperty::create(EntityInterface* entity)
{
    EntityProperty::create(entity);
    CQelOB* group = nullptr;
    // When groupSource returns null, the slot keeps the default it got at registration.
    if (NetSystem* net = groupSource(entity, group))
        writeSlot(entity, net->getNetGroupPropertyFloat(group, getPropertyName(), m_defaultValue));
}

void DirProperty::registerProperty()
{
    CQelString line = u"float " + getPropertyName() + u"=";
    appendFloat(line, m_defaultValue);
    declare(line + u";\n");
}

CVector3 DirProperty::getValue(Entity* entity)
{
    // The factor is pi / 180: an angle of 90 gives (0, 0, 1), apart from rounding in the cosine.
    const double a = static_cast<double>(readSlot(entity)) * 0.017453292519943295;
    return CVector3(static_cast<float>(std::cos(a)), 0.0f, static_cast<float>(std::sin(a)));
}

} // namespace QelGame
