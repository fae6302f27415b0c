#include "game/entities/GameEntities.h"

#include "game/control/ControlledCharacter.h"
#include "game/entities/AnimatedEntityCV.h"
#include "game/entities/CandleFlame.h"
#include "game/entities/CigaretteSmoke.h"
#include "game/entities/Clock.h"
#include "game/entities/Glass.h"
#include "game/entities/MovementSound.h"
#include "game/entities/NightfoldLogo.h"
#include "game/entities/Planes.h"
#include "game/entities/Stars.h"
#include "game/worlds/MenuManager.h"

namespace Corvel::Worlds::GameEntities
{

std::vector<const std::type_info*> Link()
{
    // Each class's type information lives beside its first virtual function, in the
    // object file that also holds its factory.
    return {&typeid(AnimatedEntityCV), &typeid(Clock),         &typeid(Glass),
            &typeid(MovementSound),    &typeid(Nightfold::Entities::NightfoldLogo),
            &typeid(CandleFlame),      &typeid(CigaretteSmoke), &typeid(Stars),
            &typeid(Planes),           &typeid(ControlledCharacter), &typeid(MenuManager)};
}

} // namespace Corvel::Worlds::GameEntities
