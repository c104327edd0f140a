/*
 * Runs the physics step on Bullet and reports touching pairs to the scene objects. Each registered
 * collider has an Entry, and each Bullet object has a Body that holds one entry or all the solid
 * colliders of a rigidbody. Registration only records pointers; sync later creates, regroups,
 * rebuilds and moves the bodies to match the scene. A step then runs in a fixed order: sync,
 * velocities in, Bullet's step, poses and velocities out, contacts gathered, calls sent. Sweeps
 * also sync first, so they see the current transforms.
 */
#include "engine/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Collision.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ColliderGeometry.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {

btVector3 bt(Vec3 v) {
    return {v.x, v.y, v.z};
}
btQuaternion bt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
Vec3 vec(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
Quat quat(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}
// Lets readPose turn away a rotation with NaN or infinity in it, beside the Vec3 version from the
// geometry header.
bool finite(Quat q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// Contact points nearer than this count as touching; the library keeps points a little apart too.
constexpr float kTouching = 0.005f;

// Static is a collider with no rigidbody. Dynamic and Kinematic hold a rigidbody's solid
// colliders, by its isKinematic flag; a trigger under a rigidbody is Kinematic either way.
// Controller is a CharacterController's own body.
enum class BodyKind { Static, Dynamic, Kinematic, Controller };

// The parts of a collider's shape that its body is built from, placed relative to the body.
struct ShapeKey {
    ColliderShape::Kind kind = ColliderShape::Kind::Box;
    Vec3 halfExtents;
    float radius = -1;
    float halfSegment = 0;
    int direction = 1;
    Vec3 offset;
    Quat rotation;
    bool trigger = false;
    bool operator==(const ShapeKey&) const = default;
};

// The tolerance is absolute, so it suits offsets and quaternion parts but does not grow with large
// values.
bool near(float a, float b) {
    return std::fabs(a - b) <= 1e-4f;
}
bool near(Vec3 a, Vec3 b) {
    return near(a.x, b.x) && near(a.y, b.y) && near(a.z, b.z);
}
bool near(Quat a, Quat b) {
    return near(a.x, b.x) && near(a.y, b.y) && near(a.z, b.z) && near(a.w, b.w);
}

// A child collider's place on its rigidbody comes from two world poses and wobbles in the last
// bits as the body turns; that alone does not rebuild the body.
bool sameShape(const ShapeKey& a, const ShapeKey& b) {
    // Sizes, kind and trigger flag must match exactly, because a real edit to them may be small.
    // Only the placement gets the tolerance.
    return a.kind == b.kind && a.halfExtents == b.halfExtents && a.radius == b.radius &&
           a.halfSegment == b.halfSegment && a.direction == b.direction && a.trigger == b.trigger &&
           near(a.offset, b.offset) && near(a.rotation, b.rotation);
}

// Bullet's capsules take the full length between the cap centres, without the caps, so a
// halfSegment of 0.5 is passed as 1. The axis is part of the shape's type, which is why a changed
// direction needs a new shape.
std::unique_ptr<btCollisionShape> makeShape(const ShapeKey& k) {
    switch (k.kind) {
        case ColliderShape::Kind::Box:
            return std::make_unique<btBoxShape>(bt(k.halfExtents));
        case ColliderShape::Kind::Sphere:
            return std::make_unique<btSphereShape>(k.radius);
        case ColliderShape::Kind::Capsule:
            if (k.direction == 0) return std::make_unique<btCapsuleShapeX>(k.radius, 2 * k.halfSegment);
            if (k.direction == 2) return std::make_unique<btCapsuleShapeZ>(k.radius, 2 * k.halfSegment);
            return std::make_unique<btCapsuleShape>(k.radius, 2 * k.halfSegment);
    }
    // Reached only by a kind outside the enum; callers still get a shape and not null.
    return std::make_unique<btSphereShape>(0);
}

struct Body;

struct Entry {
    Collider* collider = nullptr;  // registered, so alive
    bool controller = false;
    ShapeKey key;
    std::unique_ptr<btCollisionShape> shape;
    // The body in the world still points at the old shape, so a new one waits here until rebuild
    // has taken that body out.
    std::unique_ptr<btCollisionShape> nextShape;  // takes over when the body is rebuilt
    Body* body = nullptr;
};

// Which body a collider belongs in.
struct BodyId {
    BodyKind kind = BodyKind::Static;
    Rigidbody* rigidbody = nullptr;
    bool shared = false;  // the one body of a rigidbody's solid colliders
    // Two lone colliders without a rigidbody have equal ids and still get separate bodies: attach
    // looks for an existing body only when shared is set.
    bool operator==(const BodyId&) const = default;
};

struct Body {
    BodyId id;
    Transform* pose = nullptr;                  // whose world position and rotation the body takes
    std::vector<Entry*> members;                // child i of the compound is members[i]
    std::unique_ptr<btCompoundShape> compound;  // none for a lone shape at the origin
    std::unique_ptr<btDefaultMotionState> motion;
    // Declared after the shape and motion state it points to, so it is destroyed before them.
    std::unique_ptr<btCollisionObject> object;
    bool inWorld = false;
    // Set when members, a member's shape or the rigidbody's revision change; cleared by rebuild. A
    // detach or attach also takes the body out of the world until then.
    bool dirty = true;
    uint32_t rigidbodyRevision = 0;
    Vec3 writtenPosition;  // the pose last exchanged with the transform
    Quat writtenRotation;
    bool written = false;
    Vec3 velocityBefore;  // at the start of the step
};

// rebuild stores the pointer. It stays good while the list of bodies grows, because each Body is a
// heap object of its own.
Body* bodyOf(const btCollisionObject* o) {
    return static_cast<Body*>(o->getUserPointer());
}

// For a compound the index is the child's, which equals its place in members. A lone shape has no
// child index and Bullet may give -1, so an index out of range means member 0.
Entry* memberAt(Body* body, int index) {
    if (!body || body->members.empty()) return nullptr;
    if (index < 0 || static_cast<size_t>(index) >= body->members.size()) index = 0;
    return body->members[static_cast<size_t>(index)];
}

// Bodies meet when one of them can move, and never with another body of the same object or rigidbody.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        Body* a = bodyOf(static_cast<btCollisionObject*>(p0->m_clientObject));
        Body* b = bodyOf(static_cast<btCollisionObject*>(p1->m_clientObject));
        // Objects without a Body behind them are left to collide with everything.
        if (!a || !b) return true;
        if (a->id.kind == BodyKind::Static && b->id.kind == BodyKind::Static) return false;
        // Keeps a rigidbody's trigger bodies from meeting its solid body. Without the null test,
        // two controllers, or a controller and a static body, would match on having no rigidbody.
        if (a->id.rigidbody && a->id.rigidbody == b->id.rigidbody) return false;
        // Separate bodies on one object share its transform, such as two static colliders.
        return a->pose != b->pose;
    }
};

// One side of a contact as the other side's calls report it.
struct Side {
    int id = 0;
    Ref<Collider> collider;
    Ref<GameObject> object;
    Ref<Rigidbody> rigidbody;
    Vec3 velocity;
};

struct Contact {
    bool trigger = false;
    Side a, b;  // a has the lower instance id
    Vec3 point;
    Vec3 normal;   // from b towards a
    Vec3 impulse;  // on a
    int count = 0;
};

using ContactKey = std::pair<int, int>;

// Triggers report unless both sides are static. Solid pairs need a dynamic side, so two kinematic
// bodies touch silently, and a controller's solid contacts are left out altogether. Both entries
// must have a body.
bool reports(const Entry& e0, const Entry& e1) {
    BodyKind k0 = e0.body->id.kind, k1 = e1.body->id.kind;
    if (e0.key.trigger || e1.key.trigger) return k0 != BodyKind::Static || k1 != BodyKind::Static;
    if (k0 == BodyKind::Controller || k1 == BodyKind::Controller) return false;
    return k0 == BodyKind::Dynamic || k1 == BodyKind::Dynamic;
}

// Pools for contacts and collision algorithms sized for a mobile game's scene of a few hundred
// touching pairs; Bullet's defaults (4096 of each) hold 4 MiB that such a scene never touches. A
// busier scene loses nothing: past the pool Bullet takes each one from the heap.
btDefaultCollisionConstructionInfo collisionPools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    return info;
}

}  // namespace

struct PhysicsWorld::Impl {
    explicit Impl(Engine& e) : engine(e) {
        world.setGravity(btVector3(0, -9.81f, 0));
        world.getPairCache()->setOverlapFilterCallback(&filter);
    }
    ~Impl() {
        // The bodies are declared after the world and so go first; the world must not be left
        // holding pointers to them.
        for (auto& b : bodies) leaveWorld(*b);
    }

    Engine& engine;
    // The order of these members matters: the dispatcher points to the configuration, and the
    // world to the dispatcher, broadphase and solver. Destruction runs backwards, so the world
    // goes before what it uses.
    btDefaultCollisionConfiguration config{collisionPools()};
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    PairFilter filter;  // before the world, which may consult it until it goes
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<Entry>> entries;  // in the order they were enabled
    std::unordered_map<const Collider*, Entry*> entryOf;
    std::vector<std::unique_ptr<Body>> bodies;
    // The enabled rigidbodies of each object, in the order they were enabled.
    std::unordered_map<const GameObject*, std::vector<Rigidbody*>> rigidbodiesOn;
    // The pairs touching after the last step, lower instance id first. report compares the next
    // step's pairs with these.
    std::map<ContactKey, Contact> contacts;

    Entry* find(const Collider& c) {
        auto it = entryOf.find(&c);
        return it == entryOf.end() ? nullptr : it->second;
    }

    // The first enabled one of the nearest object up the hierarchy that has one.
    Rigidbody* rigidbodyFor(const Collider& c) {
        if (rigidbodiesOn.empty()) return nullptr;
        // Starts at the collider's own object, so a rigidbody there wins over one on a parent.
        for (Transform* t = c.transform(); t; t = t->parent()) {
            auto it = rigidbodiesOn.find(t->gameObject());
            if (it != rigidbodiesOn.end() && !it->second.empty()) return it->second.front();
        }
        return nullptr;
    }

    // Frees the entry, so detach must come first or its body would keep a dangling member.
    void erase(Entry* e) {
        entryOf.erase(e->collider);
        std::erase_if(entries, [e](const std::unique_ptr<Entry>& x) { return x.get() == e; });
    }

    // A controller ignores any rigidbody. A trigger under one gets a body of its own and carries
    // the rigidbody only so that it counts as moving with it; solid colliders under the same
    // rigidbody share one body.
    BodyId wantedBody(const Entry& e) {
        if (e.controller) return {BodyKind::Controller, nullptr, false};
        Rigidbody* rb = rigidbodyFor(*e.collider);
        if (!rb) return {BodyKind::Static, nullptr, false};
        if (e.collider->isTrigger()) return {BodyKind::Kinematic, rb, false};
        return {rb->isKinematic() ? BodyKind::Kinematic : BodyKind::Dynamic, rb, true};
    }

    // Does nothing for a body that is already out. Removal also drops the body's pairs and contact
    // points, so it must happen while its shapes are still alive.
    void leaveWorld(Body& b) {
        if (!b.inWorld) return;
        if (auto* rb = btRigidBody::upcast(b.object.get())) {
            world.removeRigidBody(rb);
        } else {
            world.removeCollisionObject(b.object.get());
        }
        b.inWorld = false;
    }

    // May free the Body when its last member leaves, so no pointer to it may be used afterwards.
    // The entry keeps its shape and key, which the next body can reuse if the placement still
    // matches.
    void detach(Entry& e) {
        Body* b = e.body;
        if (!b) return;
        e.body = nullptr;
        leaveWorld(*b);
        std::erase(b->members, &e);
        b->dirty = true;
        if (b->members.empty()) {
            std::erase_if(bodies, [b](const std::unique_ptr<Body>& x) { return x.get() == b; });
        }
    }

    // When a rigidbody turns kinematic, its first collider finds no body with the new id and
    // creates one; the others then find and join it. The old body goes when its last member has
    // left.
    void attach(Entry& e, BodyId id) {
        Body* target = nullptr;
        if (id.shared) {
            for (auto& b : bodies) {
                if (b->id == id) target = b.get();
            }
        }
        if (!target) {
            auto b = std::make_unique<Body>();
            b->id = id;
            b->pose = id.shared ? id.rigidbody->transform() : e.collider->transform();
            target = b.get();
            bodies.push_back(std::move(b));
        }
        // The compound is out of step with members from here until rebuild.
        leaveWorld(*target);
        target->members.push_back(&e);
        target->dirty = true;
        e.body = target;
    }

    ShapeKey keyOf(const Collider& c, const Body& body) {
        ColliderShape s = c.worldShape();
        ShapeKey k;
        k.kind = s.kind;
        k.halfExtents = s.halfExtents;
        k.radius = s.radius;
        k.halfSegment = s.halfSegment;
        k.direction = s.direction;
        Transform* own = c.transform();
        // The body already takes this object's rotation, so the key's stays identity. A center of
        // (1, 0, 0) at scale 2 gives an offset of (2, 0, 0).
        if (own == body.pose || !own) {
            // Exact, from the object's own values: no wobble however the object turns.
            k.offset = own ? Vec3::scale(c.center(), own->lossyScale()) : c.center();
        } else {
            // Takes the child's world pose into the body's frame. With the body at (10, 0, 0)
            // turned a quarter about z, a child at (10, 2, 0) gets the offset (2, 0, 0). The
            // body's scale plays no part, since the sizes are already in world units.
            Quat back = body.pose->rotation().inverse();
            k.offset = back.rotate(s.position - body.pose->position());
            k.rotation = back * s.rotation;
        }
        k.trigger = c.isTrigger();
        return k;
    }

    // Builds the Bullet object anew from the members' keys and shapes. No motion is lost, because
    // the velocities live in the Rigidbody and are written back before each step.
    void rebuild(Body& b) {
        leaveWorld(b);
        for (Entry* e : b.members) {
            if (e->nextShape) e->shape = std::move(e->nextShape);
        }
        b.object.reset();
        b.motion.reset();
        bool trigger = false;
        for (Entry* e : b.members) trigger = trigger || e->key.trigger;
        // A lone shape at the body's origin goes in as it is, so that the library picks its
        // pairwise tests (sphere with box and the like) instead of the compound's general one.
        btCollisionShape* shape = nullptr;
        // The test is exact, so even a tiny offset goes the compound way and is kept.
        if (b.members.size() == 1 && b.members.front()->key.offset == Vec3{} &&
            b.members.front()->key.rotation == Quat{}) {
            b.compound.reset();
            shape = b.members.front()->shape.get();
        } else {
            b.compound = std::make_unique<btCompoundShape>();
            for (Entry* e : b.members) {
                b.compound->addChildShape(btTransform(bt(e->key.rotation), bt(e->key.offset)),
                                          e->shape.get());
            }
            shape = b.compound.get();
        }
        btTransform pose(bt(b.pose->rotation()), bt(b.pose->position()));
        // Only a rigidbody's solid colliders become a btRigidBody. The others are plain collision
        // objects, which Bullet detects but does not move.
        if (b.id.shared) {
            Rigidbody& rb = *b.id.rigidbody;
            bool dynamic = b.id.kind == BodyKind::Dynamic;
            // Bullet takes zero mass as immovable; the kinematic flag below then tells it that the
            // transform moves the body.
            float mass = dynamic ? rb.mass() : 0.0f;
            btVector3 inertia(0, 0, 0);
            // The shape is the whole compound, so the inertia covers all the colliders. The centre
            // of mass stays at the body's origin, wherever the colliders sit.
            if (dynamic) shape->calculateLocalInertia(mass, inertia);
            b.motion = std::make_unique<btDefaultMotionState>(pose);
            btRigidBody::btRigidBodyConstructionInfo info(mass, b.motion.get(), shape, inertia);
            auto body = std::make_unique<btRigidBody>(info);
            if (!dynamic)
                body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            b.rigidbodyRevision = rb.revision();
            b.object = std::move(body);
        } else {
            b.object = std::make_unique<btCollisionObject>();
            b.object->setCollisionShape(shape);
            b.object->setWorldTransform(pose);
            int flags = b.id.kind == BodyKind::Static ? btCollisionObject::CF_STATIC_OBJECT
                                                      : btCollisionObject::CF_KINEMATIC_OBJECT;
            // Bullet still finds the contacts but does not push, and the sweep passes such objects
            // by. The shared branch needs no such flag, because wantedBody never puts a trigger
            // there.
            if (trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
            b.object->setCollisionFlags(flags);
        }
        b.object->setUserPointer(&b);
        // The body never sleeps, so velocities and transforms written from outside act without
        // waking it.
        b.object->setActivationState(DISABLE_DEACTIVATION);
        if (auto* rb = btRigidBody::upcast(b.object.get())) {
            // All group and mask bits are set, so Bullet's group test lets every body through and
            // the filters here decide.
            world.addRigidBody(rb, -1, -1);
        } else {
            world.addCollisionObject(b.object.get(), -1, -1);
        }
        b.inWorld = true;
        b.dirty = false;
        // Records the pose just used, so the readPose that follows in sync finds nothing to do.
        b.writtenPosition = b.pose->position();
        b.writtenRotation = b.pose->rotation();
        b.written = true;
    }

    // Brings the library's bodies in line with the colliders, rigidbodies and transforms.
    void sync() {
        // A collider destroyed at the frame's end reads as gone at once, though it leaves later.
        for (auto& e : entries) {
            if (!e->collider->alive()) {
                // The body must let go of the entry, and the lookup must forget it, before the
                // entry is freed below.
                detach(*e);
                entryOf.erase(e->collider);
            }
        }
        std::erase_if(entries, [](const std::unique_ptr<Entry>& e) { return !e->collider->alive(); });
        // Every collider is put in its place before any body is rebuilt, so a body that gains
        // several colliders is built once.
        for (auto& e : entries) {
            BodyId want = wantedBody(*e);
            if (!e->body || !(e->body->id == want)) {
                detach(*e);
                attach(*e, want);
            }
            // The key is relative to the body, so it can only be worked out once the collider has
            // one.
            ShapeKey key = keyOf(*e->collider, *e->body);
            // The key changes only when this fails, so drift is measured from the last built
            // placement and not from the last frame: steps of 0.00004 pass twice and rebuild at
            // the third.
            if (!e->shape || !sameShape(key, e->key)) {
                e->key = key;
                e->nextShape = makeShape(key);
                e->body->dirty = true;
            }
        }
        for (auto& b : bodies) {
            if (b->id.shared && b->id.rigidbody->revision() != b->rigidbodyRevision) b->dirty = true;
            if (b->dirty) rebuild(*b);
            readPose(*b);
        }
    }

    // Takes the transform's pose when it moved since the last exchange (for a dynamic body:
    // when something other than the simulation moved it).
    void readPose(Body& b) {
        Vec3 p = b.pose->position();
        Quat q = b.pose->rotation();
        // Exact comparison is right here, as writtenPosition and writtenRotation were read from
        // this same transform.
        if (b.written && p == b.writtenPosition && q == b.writtenRotation) return;
        // The body stays at its last good pose, and the transform is looked at again on the next
        // sync.
        if (!finite(p) || !finite(q)) return;
        btTransform t(bt(q), bt(p));
        b.object->setWorldTransform(t);
        // Bullet reads a kinematic body's pose from its motion state at each step, so without this
        // the body would jump back.
        if (b.motion) b.motion->setWorldTransform(t);
        if (auto* rb = btRigidBody::upcast(b.object.get()); rb && b.id.kind == BodyKind::Dynamic) {
            // Also moves the pose Bullet interpolates from, so a teleport is not taken for motion.
            rb->setCenterOfMassTransform(t);
        }
        // Without this the broadphase would keep the old box until the next step, and a sweep
        // before then would look for the body in its old place.
        world.updateSingleAabb(b.object.get());
        b.writtenPosition = p;
        b.writtenRotation = q;
        b.written = true;
    }

    void beforeStep(float step) {
        for (auto& b : bodies) {
            // Static and kinematic bodies keep this zero, so contact reports treat them as
            // standing still.
            b->velocityBefore = {};
            if (b->id.kind == BodyKind::Controller) {
                if (auto* cc = dynamic_cast<CharacterController*>(b->members.front()->collider)) {
                    b->velocityBefore = cc->velocity();
                }
            }
            if (b->id.kind != BodyKind::Dynamic) continue;
            auto* body = btRigidBody::upcast(b->object.get());
            Rigidbody& rb = *b->id.rigidbody;
            // An acceleration of 10 over a step of 0.02 adds 0.2 to the velocity. It is cleared
            // next, so it acts for one step only.
            Vec3 v = rb.velocity() + rb.pendingAcceleration() * step;
            rb.clearPending();
            // Taken before gravity and the solver change it: contact reports give the speed at
            // which things met, not the speed after the bounce.
            b->velocityBefore = v;
            // Set on every step, so a change of the world's gravity or of useGravity takes hold
            // without a rebuild.
            body->setGravity(rb.useGravity() ? world.getGravity() : btVector3(0, 0, 0));
            // A drag of 3 counts as 1. The angular damping is the same for every body.
            body->setDamping(std::min(rb.drag(), 1.0f), 0.05f);
            body->setLinearVelocity(bt(v));
            body->setAngularVelocity(bt(rb.angularVelocity()));
        }
    }

    // Hands the result of the step to the transforms and rigidbodies. Only dynamic bodies are
    // read, since the others follow their transforms.
    void afterStep() {
        for (auto& b : bodies) {
            if (b->id.kind != BodyKind::Dynamic) continue;
            auto* body = btRigidBody::upcast(b->object.get());
            Rigidbody& rb = *b->id.rigidbody;
            const btTransform& t = body->getWorldTransform();
            Vec3 p = vec(t.getOrigin());
            Quat q = quat(t.getRotation());
            b->pose->setPosition(p);
            b->pose->setRotation(q);
            // What the transform reads back, so that only outside moves count as teleports.
            b->writtenPosition = b->pose->position();
            b->writtenRotation = b->pose->rotation();
            rb.velocity_ = vec(body->getLinearVelocity());
            rb.angularVelocity_ = vec(body->getAngularVelocity());
        }
    }

    // Takes references and copies, not the Entry, because a call made later may remove colliders
    // or rebuild bodies. The entry must still have its body.
    Side sideOf(const Entry& e) {
        Side s;
        s.id = e.collider->instanceId();
        s.collider = Ref<Collider>(e.collider);
        s.object = Ref<GameObject>(e.collider->gameObject());
        s.rigidbody = Ref<Rigidbody>(e.body->id.rigidbody);
        s.velocity = e.body->velocityBefore;
        return s;
    }

    // Merges Bullet's points into one Contact for each pair of colliders, even when they come from
    // several manifolds or from compounds with many children.
    std::map<ContactKey, Contact> touching() {
        std::map<ContactKey, Contact> now;
        int manifolds = dispatcher.getNumManifolds();
        for (int i = 0; i < manifolds; ++i) {
            btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            Body* b0 = bodyOf(m->getBody0());
            Body* b1 = bodyOf(m->getBody1());
            for (int j = 0; j < m->getNumContacts(); ++j) {
                const btManifoldPoint& pt = m->getContactPoint(j);
                // Negative distances are overlaps and pass.
                if (pt.getDistance() > kTouching) continue;
                Entry* e0 = memberAt(b0, pt.m_index0);
                Entry* e1 = memberAt(b1, pt.m_index1);
                if (!e0 || !e1 || !reports(*e0, *e1)) continue;
                Vec3 normal = vec(pt.m_normalWorldOnB);  // from e1 towards e0
                Vec3 impulse = normal * pt.getAppliedImpulse();
                // Ids 7 and 3 become the key (3, 7) whichever way Bullet ordered them, so a pair
                // is recognised from step to step. The normal and impulse flip with the swap, to
                // stay towards a and on a.
                if (e1->collider->instanceId() < e0->collider->instanceId()) {
                    std::swap(e0, e1);
                    normal = -normal;
                    impulse = -impulse;
                }
                ContactKey key{e0->collider->instanceId(), e1->collider->instanceId()};
                Contact& c = now[key];
                if (c.count == 0) {
                    c.trigger = e0->key.trigger || e1->key.trigger;
                    c.a = sideOf(*e0);
                    c.b = sideOf(*e1);
                }
                // Points and normals are summed here and evened out below. The impulse stays a
                // sum: four corners of a box at 2 each give 8. It holds only the push along the
                // normal, not friction.
                c.point = c.point + vec(pt.getPositionWorldOnB());
                c.normal = c.normal + normal;
                c.impulse = c.impulse + impulse;
                ++c.count;
            }
        }
        for (auto& [key, c] : now) {
            c.point = c.point / static_cast<float>(c.count);
            c.normal = c.normal.normalized();
        }
        return now;
    }

    // An earlier call in the same report may have disabled or destroyed the collider, so each side
    // is checked again just before it is told.
    bool registered(const Side& s) {
        Collider* c = s.collider.get();
        return c && find(*c);
    }

    // Tells `me` about `other`, if `me` still takes part: the collider's object, and the object of
    // the rigidbody it moves with when that is another one (a parent).
    void tell(const Contact& c, const Side& me, const Side& other, bool meIsA, ContactCall call) {
        if (!registered(me)) return;
        GameObject* go = me.object.get();
        if (!go) return;
        // Held as a reference and looked up again after the first send, since that call may
        // destroy the parent.
        Ref<GameObject> parent;
        if (Rigidbody* rb = me.rigidbody.get(); rb && rb->gameObject() != go)
            parent = Ref<GameObject>(rb->gameObject());
        if (c.trigger) {
            engine.world().sendTrigger(*go, call, other.collider.get());
            if (GameObject* p = parent.get()) engine.world().sendTrigger(*p, call, other.collider.get());
            return;
        }
        Collision record;
        record.other = other.object;
        record.collider = Ref<Component>(other.collider.get());
        record.rigidbody = Ref<Component>(other.rigidbody.get());
        record.point = c.point;
        // Each side gets the normal pointing from the other towards itself, and the impulse that
        // acted on itself.
        record.normal = meIsA ? c.normal : -c.normal;
        record.impulse = meIsA ? c.impulse : -c.impulse;
        // A collider falling at (0, -3, 0) onto a static floor sees (0, 3, 0).
        record.relativeVelocity = other.velocity - me.velocity;
        // An ended contact has no points left; its point, normal and impulse are those of the last
        // step in which it touched.
        record.contactCount = call == ContactCall::Exit ? 0 : c.count;
        engine.world().sendCollision(*go, call, record);
        if (GameObject* p = parent.get()) engine.world().sendCollision(*p, call, record);
    }

    void report(std::map<ContactKey, Contact> now) {
        // The new contacts are in place before any call goes out, so a count read from inside a
        // call is already the new one.
        std::map<ContactKey, Contact> before = std::move(contacts);
        contacts = std::move(now);
        // The calls may change the contacts; they work from this list.
        std::vector<std::pair<Contact, ContactCall>> calls;
        calls.reserve(contacts.size() + before.size());
        // With (3, 7) before and (3, 9) now, (3, 9) gets Enter and then (3, 7) gets Exit. Exits
        // come after all the enters and stays.
        for (const auto& [key, c] : contacts) {
            calls.emplace_back(c, before.count(key) ? ContactCall::Stay : ContactCall::Enter);
        }
        for (const auto& [key, c] : before) {
            if (!contacts.count(key)) calls.emplace_back(c, ContactCall::Exit);
        }
        World::CallScope scope(engine.world());
        for (const auto& [c, call] : calls) {
            tell(c, c.a, c.b, true, call);
            tell(c, c.b, c.a, false, call);
        }
    }
};

PhysicsWorld::PhysicsWorld(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {}

PhysicsWorld::~PhysicsWorld() = default;

// Gets the engine's physics world, creating one on first use. The engine owns it, so the reference
// is taken before the pointer is handed over.
PhysicsWorld& PhysicsWorld::of(Engine& engine) {
    if (auto* world = dynamic_cast<PhysicsWorld*>(engine.physics())) return *world;
    auto world = std::make_unique<PhysicsWorld>(engine);
    PhysicsWorld& ref = *world;
    engine.setPhysics(std::move(world));
    return ref;
}

Vec3 PhysicsWorld::gravity() const {
    return vec(impl_->world.getGravity());
}

void PhysicsWorld::setGravity(Vec3 gravity) {
    // A gravity that is not finite is ignored and the former one stays.
    if (finite(gravity)) impl_->world.setGravity(bt(gravity));
}

void PhysicsWorld::simulate(float step) {
    // Written this way round so that NaN is refused along with zero and negative steps.
    if (!(step > 0)) return;
    impl_->sync();
    impl_->beforeStep(step);
    // With zero substeps Bullet advances by exactly this step in one go, without saving up time or
    // interpolating.
    impl_->world.stepSimulation(step, 0);
    impl_->afterStep();
    // Comes last, so the calls see the transforms and velocities after the step.
    impl_->report(impl_->touching());
}

size_t PhysicsWorld::colliderCount() const {
    return impl_->entries.size();
}
size_t PhysicsWorld::contactCount() const {
    return impl_->contacts.size();
}

void PhysicsWorld::addCollider(Collider& collider) {
    // Adding a collider twice changes nothing. A new one gets its shape and body at the next sync.
    if (impl_->find(collider)) return;
    auto e = std::make_unique<Entry>();
    e->collider = &collider;
    e->controller = dynamic_cast<CharacterController*>(&collider) != nullptr;
    impl_->entryOf[&collider] = e.get();
    impl_->entries.push_back(std::move(e));
}

void PhysicsWorld::removeCollider(Collider& collider) {
    Entry* e = impl_->find(collider);
    if (!e) return;
    // The pair stays in contacts, so the next step sends Exit to the collider it touched.
    impl_->detach(*e);
    impl_->erase(e);
}

void PhysicsWorld::addRigidbody(Rigidbody& body) {
    auto& on = impl_->rigidbodiesOn[body.gameObject()];
    // The order counts, because the first on an object is the one its colliders follow; a repeated
    // add keeps its place.
    if (std::find(on.begin(), on.end(), &body) == on.end()) on.push_back(&body);
}

void PhysicsWorld::removeRigidbody(Rigidbody& body) {
    if (auto it = impl_->rigidbodiesOn.find(body.gameObject()); it != impl_->rigidbodiesOn.end()) {
        std::erase(it->second, &body);
        // Empty lists are dropped so that rigidbodyFor can leave early when no rigidbody is
        // enabled.
        if (it->second.empty()) impl_->rigidbodiesOn.erase(it);
    }
    // Its colliders stand alone from now on; nothing keeps a pointer to it.
    for (auto& e : impl_->entries) {
        // The next sync gives these colliders new bodies, perhaps under another rigidbody further
        // up. The loop runs over entries because detach may erase from bodies.
        if (e->body && e->body->id.rigidbody == &body) impl_->detach(*e);
    }
}

void PhysicsWorld::controllerMoved(CharacterController& controller) {
    Entry* e = impl_->find(controller);
    // Moves the body at once, not at the next sync. A body out of the world is waiting for a
    // rebuild, which reads the pose anyway.
    if (e && e->body && e->body->inWorld) impl_->readPose(*e->body);
}

namespace {

// The nearest solid surface a capsule meets on its way, past triggers, itself and surfaces
// that it leaves.
struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    // The two ends must differ for the direction to exist; sweep returns early when they nearly
    // coincide.
    SweepCallback(const btVector3& from, const btVector3& to, const btCollisionObject* self)
        : ClosestConvexResultCallback(from, to), self(self), direction((to - from).normalized()) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o == self || !o->hasContactResponse()) return false;
        return ClosestConvexResultCallback::needsCollision(proxy);
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        btVector3 n = normalInWorldSpace
                          ? r.m_hitNormalLocal
                          : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Returning the current closest fraction leaves the search as it was. A capsule sliding
        // along (1, 0, 0) on a floor with normal (0, 1, 0) gives 0, so the floor does not stop it.
        if (n.dot(direction) > -1e-4f) return m_closestHitFraction;
        // Noted before the base class takes over the hit. For a compound Bullet passes the child's
        // index as the triangle index; a lone shape brings no such info and counts as child 0.
        if (r.m_hitFraction <= m_closestHitFraction)
            child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
    }

    const btCollisionObject* self;
    btVector3 direction;
    int child = 0;
};

}  // namespace

std::optional<PhysicsWorld::SweepHit> PhysicsWorld::sweep(const CharacterController& controller, Vec3 from,
                                                          Vec3 to) {
    if (!finite(from) || !finite(to) || (to - from).length() < 1e-6f) return std::nullopt;
    // Catches transforms and colliders changed since the last step.
    impl_->sync();
    Entry* me = impl_->find(controller);
    ColliderShape s = controller.worldShape();
    // This capsule type runs along local y. The lower limit keeps a zero radius from reaching
    // Bullet.
    btCapsuleShape shape(std::max(s.radius, 1e-4f), 2 * s.halfSegment);
    btTransform start(bt(s.rotation), bt(from)), end(bt(s.rotation), bt(to));
    // A controller that is not registered has no body to leave out, and the sweep still works.
    SweepCallback callback(start.getOrigin(), end.getOrigin(),
                           me && me->body ? me->body->object.get() : nullptr);
    impl_->world.convexSweepTest(&shape, start, end, callback, 0);
    if (!callback.hasHit()) return std::nullopt;
    Entry* hit = memberAt(bodyOf(callback.m_hitCollisionObject), callback.child);
    if (!hit) return std::nullopt;
    SweepHit out;
    out.collider = hit->collider;
    out.point = vec(callback.m_hitPointWorld);
    out.normal = vec(callback.m_hitNormalWorld).normalized();
    // The share of the way from `from` to `to`: 0.25 on a path of 4 means the capsule travels 1
    // before it touches.
    out.fraction = callback.m_closestHitFraction;
    return out;
}

}  // namespace engine
