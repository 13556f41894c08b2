/*
 * Turns a player's key mask into movement of its world object, and sets that object up. create()
 * makes the object and gives it to the view, think() then steers it, and the destructor detaches
 * the view again.
 */
#include "entity/Player.h"

#include "key/KeyToEventModul.h"
#include "server/ServerCore.h"

namespace QelGame {

Player::~Player()
{
    // The view keeps a pointer to the world object, so it is cleared before the base destructor
    // runs.
    if (m_view)
        m_view->setEntity(nullptr);
}

void Player::think(double seconds)
{
    NetEntity* net = getEntity();
    if (!net)
        return;
    CVector3 move(0, 0, 0);
    if (m_keys & NetKey::FORWARD)
        move = CVector3(0, 0, walkSpeed);
    if (m_keys & NetKey::BACKWARD)
        move = CVector3(0, 0, -walkSpeed);
    // Called even with a zero vector, so releasing the walking keys stops the player.
    net->setSelfMove(net->toWorldNormal(move));
    // Scaled by the elapsed time: 0.1 seconds at 90 degrees per second turns by 9 degrees. With
    // both turn keys held, the two passes cancel out.
    const float turn = static_cast<float>(seconds) * turnSpeed;
    for (const auto& [key, sign] : {std::pair{NetKey::STRAFELEFT, -1.0f}, std::pair{NetKey::STRAFERIGHT, 1.0f}}) {
        if (!(m_keys & key))
            continue;
        NetRotation rotation = net->getRotation();
        rotation.flag = false;
        rotation.number = 0;
        rotation.angles.y += sign * turn;
        net->setRotation(rotation);
    }
    if (m_keys & NetKey::JUMP)
        net->addLinearImpulse(CVector3(0, jumpImpulse, 0));
}

void Player::create()
{
    NetEntity* net = createNetEntity();
    if (m_view)
        m_view->setEntity(net);
    if (NetSystem* system = getServer() ? getServer()->getNetSystem() : nullptr) {
        system->precacheSkelet(skeletFile);
        system->precacheModelData(modelFile);
    }
    if (!net)
        return;
    net->setModel(0, modelFile);
    net->setBoundingBox(CVector3(-0.5f, -1, -0.5f), CVector3(0.5f, 1, 0.5f));
    net->setMoveType(2, false, nullptr);
    net->setPosition(CVector3(192, 128, 0));
}

} // namespace QelGame
