// Plays a spell shader written by spell-frames (--out NAME.hlsl, which writes
// NAME.builtin.shader and NAME.urp2d.shader beside it) on a SpriteRenderer whose
// material uses one of those shaders. Written from Unity's documentation
// (MaterialPropertyBlock, Sprite.textureRect); Unity is not run where this is
// tested, so try it in your game first.
//
// Each renderer keeps its own tick and frame. The frame is the sprite's place
// on its texture, y counted from the top as the shader counts it: pack
// sprites as rectangles (Mesh Type Full Rect), with room around each for the
// spell's outlines and shadows, and import the texture with Filter Mode Point
// and no compression.
using UnityEngine;

[RequireComponent(typeof(SpriteRenderer))]
public class SpellSprite : MonoBehaviour
{
    static readonly int TickId = Shader.PropertyToID("tick");
    static readonly int FrameId = Shader.PropertyToID("frame");

    SpriteRenderer spriteRenderer;
    MaterialPropertyBlock properties;
    double startedAt;

    void Awake()
    {
        spriteRenderer = GetComponent<SpriteRenderer>();
        properties = new MaterialPropertyBlock();
        StartSpell();
    }

    // The spell starts now.
    public void StartSpell()
    {
        startedAt = Time.timeAsDouble;
    }

    void LateUpdate()
    {
        spriteRenderer.GetPropertyBlock(properties);
        // The tick from whole milliseconds, as the preview counts them.
        long ms = (long)((Time.timeAsDouble - startedAt) * 1000.0);
        properties.SetInteger(TickId, (int)(ms / 75));
        Sprite sprite = spriteRenderer.sprite;
        if (sprite != null)
        {
            Rect rect = sprite.textureRect;
            properties.SetVector(FrameId, new Vector4(rect.x, sprite.texture.height - rect.y - rect.height, rect.width, rect.height));
        }
        spriteRenderer.SetPropertyBlock(properties);
    }
}
