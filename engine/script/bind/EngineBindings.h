#pragma once

#include "engine/script/ScriptState.h"

namespace engine::script {

// The engine's classes as scripts see them, under the global table Engine. Each group
// lives in its own file; registerEngineClasses registers them all, in dependency order.
void registerEngineClasses(ScriptState& state);

void registerMathClasses(
    ScriptState& state);  // Vector2, Vector3, Vector4, Quaternion, Color, Matrix4x4, Rect
void registerSceneClasses(
    ScriptState& state);  // Object, Component, Behaviour, GameObject, Transform, RectTransform
void registerAppClasses(ScriptState& state);     // Time, Debug, Application, Screen, SceneManager, Input
void registerStreamClasses(ScriptState& state);  // FileStream
void registerAssetClasses(ScriptState& state);   // AssetPackage, Texture2D, Sprite
void registerUiClasses(ScriptState& state);
void registerEventClasses(
    ScriptState& state);  // Events.UIEvent*, EventSystems.*, UI.GraphicRaycaster, UI.ScrollRect
void registerRenderTextureClasses(ScriptState& state);  // RenderTexture, RenderTextureDescriptor
void registerShaderClasses(ScriptState& state);         // Shader, Material
void registerMeshClasses(ScriptState& state);           // Mesh
void registerVolumeClasses(
    ScriptState& state);  // Rendering.Volume, VolumeProfile, VolumeComponent, parameters
void registerPhysicsClasses(
    ScriptState& state);  // Physics, Collider and its kinds, Rigidbody, Collision, ...
void registerRenderingClasses(
    ScriptState& state);  // Bounds, Camera, Renderer, MeshRenderer, Rendering.RenderPipelineAsset, ...     //
                          // UI.Canvas, UI.CanvasScaler, UI.Graphic, UI.Image

}  // namespace engine::script
