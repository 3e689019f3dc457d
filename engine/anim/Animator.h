#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/HumanoidRig.h"
#include "engine/anim/IK.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace eng {

class PoseBinding;

// One clip of a two-parameter blend: it plays fully where the parameters equal its position.
struct BlendMotion {
    AnimationClipPtr clip;
    Vec2 position{0.0f};
    float speed = 1.0f;
};

// A state of the animation state machine: one clip, or a blend of clips placed on a plane of
// two float parameters (x and y). Clips of a blend run on one shared normalised clock.
struct AnimatorStateDef {
    std::string name;
    AnimationClipPtr clip;
    std::vector<BlendMotion> blend;
    std::string blendX, blendY;  // float parameters of the blend plane
    float speed = 1.0f;
    bool loop = true;
};

// A condition on a parameter for a transition to fire.
struct AnimatorCondition {
    enum class Kind { Greater, Less, IsTrue, IsFalse };
    Kind kind = Kind::IsTrue;
    std::string parameter;
    float threshold = 0.0f;
};

// From one state (or from any, when `from` is empty) to another once every condition holds
// (and, with exitTime >= 0, once the source state's normalised time reaches it), cross-fading
// over duration seconds.
struct AnimatorTransition {
    std::string from;
    std::string to;
    std::vector<AnimatorCondition> conditions;
    float duration = 0.1f;
    float exitTime = -1.0f;
};

// What the state machine is playing on a layer.
struct AnimatorStateInfo {
    std::string name;
    float normalizedTime = 0.0f;  // clip lengths since the state was entered
    float length = 0.0f;          // s
    bool IsName(const std::string& n) const { return name == n; }
};

enum class IKGoal { LeftHand, RightHand };

// The animation state machine: float and bool parameters, states with transitions, root
// motion, and hand and look-at inverse kinematics on a humanoid rig (a HumanoidRig on the same
// object). It runs in the animation pass, after the frame updates and before the late
// updates: the states advance by frame time x speed, the pose is written to the bones, the
// root motion is applied (or handed to onAnimatorMove), then onAnimatorIK may set goals, which
// are solved on the posed bones. Goals and look-at weights fall back to 0 before every
// onAnimatorIK call, so a figure that stops asking stops reaching.
class Animator : public Component {
  public:
    Animator();
    ~Animator() override;

    float speed = 1.0f;  // playback rate of every state
    // Root motion moves the object when set and no onAnimatorMove is given.
    bool applyRootMotion = true;
    // Called instead of moving the object, after the pose; read deltaPosition() inside.
    std::function<void()> onAnimatorMove;
    // Called after root motion with the layer index; set the IK goals inside.
    std::function<void(int layer)> onAnimatorIK;

    // Parameters ---------------------------------------------------------------------------
    void SetFloat(const std::string& name, float value);
    // Eases the parameter toward value with a critically damped spring of dampTime seconds,
    // advanced by deltaTime.
    void SetFloat(const std::string& name, float value, float dampTime, float deltaTime);
    float GetFloat(const std::string& name) const;
    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name) const;

    // States -------------------------------------------------------------------------------
    // The first state added is where the machine starts.
    void AddState(AnimatorStateDef state);
    void AddTransition(AnimatorTransition transition);
    // Jumps to the state at once (no fade); false for an unknown name.
    bool Play(const std::string& name);
    bool CrossFade(const std::string& name, float duration);
    AnimatorStateInfo GetCurrentStateInfo(int layer = 0) const;
    bool isInTransition() const { return previous_ >= 0; }
    // Weights of the clips of a state's blend for the present parameters (sum 1).
    std::vector<float> BlendWeights(const AnimatorStateDef& state) const;

    // Root motion of the last update, world metres (and the turn).
    Vec3 deltaPosition() const { return deltaPosition_; }

    // Humanoid -----------------------------------------------------------------------------
    Transform* GetBoneTransform(HumanBone bone) const;
    void SetIKPosition(IKGoal goal, const Vec3& position);
    void SetIKRotation(IKGoal goal, const Quat& rotation);
    void SetIKPositionWeight(IKGoal goal, float weight);
    void SetIKRotationWeight(IKGoal goal, float weight);
    // Where the elbow of the arm should point (world); by default out to the figure's side.
    void SetIKHintPosition(IKGoal goal, const Vec3& position);
    void SetLookAtPosition(const Vec3& position);
    void SetLookAtWeight(float weight, float body = 0.0f, float head = 1.0f, float eyes = 0.0f,
                         float clamp = 0.5f);

    // The animation pass: advance by dt seconds, pose, root motion, IK.
    void Advance(float dt);

    void OnEnable() override;
    void OnDisable() override;

  private:
    struct Playing {
        int state = -1;
        float normalized = 0.0f;  // clip lengths since entering; a blend's clips share it
    };
    struct Goal {
        Vec3 position{0.0f};
        Quat rotation{1, 0, 0, 0};
        float positionWeight = 0.0f, rotationWeight = 0.0f;
        Vec3 hint{0.0f};
        bool hasHint = false;
    };
    int FindState(const std::string& name) const;
    float StateLength(const AnimatorStateDef& s) const;
    void CheckTransitions();
    bool ConditionsHold(const AnimatorTransition& t) const;
    void Sample(const Playing& p, float weight);
    Vec3 RootTravel(const Playing& p, float advance) const;  // advance in clip lengths
    void SolveIK();

    std::vector<AnimatorStateDef> states_;
    std::vector<AnimatorTransition> transitions_;
    std::map<std::string, float> floats_;
    std::map<std::string, float> floatVelocities_;
    std::map<std::string, bool> bools_;
    Playing current_;
    int previous_ = -1;  // index into states_ of the state fading out, or -1
    float previousNormalized_ = 0.0f;
    float fadeDuration_ = 0.0f, fadeElapsed_ = 0.0f;
    Vec3 deltaPosition_{0.0f};
    Goal goals_[2];
    Vec3 lookAtPosition_{0.0f};
    LookAtWeights lookAt_;
    std::unique_ptr<PoseBinding> binding_;
};

}  // namespace eng
