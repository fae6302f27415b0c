#include "toolbox/entities/common/CommonEntities.h"

#include "toolbox/entities/common/AnimatedEntity.h"
#include "toolbox/entities/common/Director.h"
#include "toolbox/entities/common/DollyCam.h"
#include "toolbox/entities/common/Event.h"
#include "toolbox/entities/common/Fader.h"
#include "toolbox/entities/common/Glare.h"
#include "toolbox/entities/common/HelperEntity.h"
#include "toolbox/entities/common/ModelEntity.h"
#include "toolbox/entities/common/Noise.h"
#include "toolbox/entities/common/ScreenText.h"
#include "toolbox/entities/common/SkyboxRef.h"
#include "toolbox/entities/common/SoundEntity.h"
#include "toolbox/entities/common/SoundEntitySequenced.h"
#include "toolbox/entities/common/SoundGroups.h"
#include "toolbox/entities/common/Subtitles.h"
#include "toolbox/entities/common/Viewpoint.h"
#include "toolbox/entities/common/Vignetting.h"

#include <typeinfo>

namespace Toolbox::Entities::Common::CommonEntities
{

std::vector<const std::type_info*> Link()
{
    // Each class's type information lives in its own object file (beside its first
    // virtual function), so naming it keeps that file, and its factory, in the program.
    return {&typeid(Viewpoint), &typeid(DollyCam),  &typeid(Director),  &typeid(Fader),
            &typeid(Noise),     &typeid(Vignetting), &typeid(Glare),    &typeid(SkyboxRef),
            &typeid(Event),     &typeid(ModelEntity), &typeid(HelperEntity),
            &typeid(AnimatedEntity), &typeid(SoundEntity), &typeid(SoundEntitySequenced),
            &typeid(SoundGroups), &typeid(ScreenText), &typeid(Subtitles)};
}

} // namespace Toolbox::Entities::Common::CommonEntities
