// One physics step of N balls resting on a floor (each in contact every step, each heard by a
// behaviour) through the engine's PhysicsWorld, side by side with the same scene built directly
// in the physics library and stepped alone. The difference is what mirroring the colliders and
// transforms and finding and reporting the contacts cost on top of the simulation.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

using namespace engine;

namespace {

constexpr float kStep = 0.02f;
// 150 steps of 0.02 s are 3 simulated seconds, run untimed before each measurement.
constexpr int kSettle = 150;

// Lays the balls on the smallest square grid that holds n: side 10 for 100, side 32 for 1000,
// since 31 * 31 is only 961. Ball 37 of 100 lands at x = 10.5, z = 4.5. The 1.5 spacing leaves a
// gap of 0.5 between balls of radius 0.5, so they touch the floor but not each other.
Vec3 ballPosition(int i, int n) {
    int side = 1;
    while (side * side < n) ++side;
    return {float(i % side) * 1.5f, 0.5f, float(i / side) * 1.5f};
}

struct StayCounter : Behaviour {
    int* stays;
    explicit StayCounter(int* s) : stays(s) {}
    void onCollisionStay(const Collision&) override { ++*stays; }
};

void BM_EngineStep(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Engine engine(EngineOptions::manual(1));
    int stays = 0;
    GameObject* floor = GameObject::create("floor");
    // The box is 1 high and centred at -0.5, which puts its top at y = 0, right under balls whose
    // centres start at 0.5.
    floor->transform()->setPosition({0, -0.5f, 0});
    floor->addComponent<BoxCollider>()->setSize({1000, 1, 1000});
    for (int i = 0; i < n; ++i) {
        GameObject* ball = GameObject::create("ball");
        ball->transform()->setPosition(ballPosition(i, n));
        ball->addComponent<SphereCollider>()->setRadius(0.5f);
        ball->addComponent<Rigidbody>();
        ball->addComponent<StayCounter>(&stays);
    }
    PhysicsWorld& world = PhysicsWorld::of(engine);
    for (int i = 0; i < kSettle; ++i) world.simulate(kStep);
    // Drops the contacts heard while settling, so that contacts_per_step covers the timed steps
    // only; with every ball resting it should equal n.
    stays = 0;
    for (auto _ : state) world.simulate(kStep);
    state.counters["contacts_per_step"] = double(stays) / double(state.iterations());
}

void BM_LibraryStepAlone(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    // The world keeps pointers to these four objects, so they are declared before it and destroyed
    // after it.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    world.setGravity({0, -9.81f, 0});
    // Bullet takes half extents, so this is the same 1000 x 1 x 1000 floor as in BM_EngineStep.
    btBoxShape floorShape({500, 0.5f, 500});
    btCollisionObject floor;
    floor.setCollisionShape(&floorShape);
    floor.setWorldTransform(btTransform(btQuaternion::getIdentity(), {0, -0.5f, 0}));
    world.addCollisionObject(&floor);
    btSphereShape ballShape(0.5f);
    btVector3 inertia;
    // All balls share one shape and mass, so one inertia serves them all: 0.4 * 1 * 0.5 * 0.5 =
    // 0.1 per axis.
    ballShape.calculateLocalInertia(1, inertia);
    std::vector<std::unique_ptr<btDefaultMotionState>> motions;
    std::vector<std::unique_ptr<btRigidBody>> balls;
    for (int i = 0; i < n; ++i) {
        Vec3 p = ballPosition(i, n);
        motions.push_back(std::make_unique<btDefaultMotionState>(
            btTransform(btQuaternion::getIdentity(), {p.x, p.y, p.z})));
        balls.push_back(std::make_unique<btRigidBody>(1.0f, motions.back().get(), &ballShape, inertia));
        // Bullet puts resting bodies to sleep after a while, which would leave the timed steps
        // with almost nothing to simulate.
        balls.back()->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(balls.back().get());
    }
    // With zero substeps Bullet advances exactly once by kStep, without splitting or
    // interpolating, to match one simulate call.
    for (int i = 0; i < kSettle; ++i) world.stepSimulation(kStep, 0);
    for (auto _ : state) world.stepSimulation(kStep, 0);
    // The balls and the floor are destroyed before the world, so they have to leave it first or
    // its destructor would follow dangling pointers.
    for (auto& b : balls) world.removeRigidBody(b.get());
    world.removeCollisionObject(&floor);
}

}  // namespace

BENCHMARK(BM_EngineStep)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibraryStepAlone)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
