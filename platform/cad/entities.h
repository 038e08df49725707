#pragma once
// All entity kinds of the drawing side.

#include "cad/block_reference.h"
#include "cad/curves.h"
#include "cad/entity.h"
#include "cad/hatch.h"
#include "cad/other_entities.h"
#include "cad/text.h"
