# Plays a spell shader written by spell-frames (--out NAME.gdshader) on a
# Sprite2D or an AnimatedSprite2D. Give the node a ShaderMaterial with that
# shader and this script, and set its texture_filter to Nearest. Nodes may
# share one material: tick and frame are instance uniforms, each node's own.
# The spell starts when the node is ready, or again at start_spell().
extends Node2D

var started_ms := 0

func _ready() -> void:
	# The frame shown is sent again whenever it changes, so that outlines
	# and shadows never reach into the frames beside it on the sheet.
	var node: Node2D = self
	if node is AnimatedSprite2D:
		var animated := node as AnimatedSprite2D
		animated.frame_changed.connect(show_shown_frame)
		animated.animation_changed.connect(show_shown_frame)
		animated.sprite_frames_changed.connect(show_shown_frame)
	elif node is Sprite2D:
		var sprite := node as Sprite2D
		sprite.frame_changed.connect(show_shown_frame)
		sprite.texture_changed.connect(show_shown_frame)
	show_shown_frame()
	start_spell()

func start_spell() -> void:
	started_ms = Time.get_ticks_msec()

# The tick comes from whole milliseconds, as the preview counts them.
func _process(_delta: float) -> void:
	show_tick((Time.get_ticks_msec() - started_ms) / 75)

func show_tick(tick: int) -> void:
	if uses("tick"):
		set_instance_shader_parameter("tick", tick)

# The frame (x, y, w, h in texels of the texture the shader reads) that the
# node shows; all 0 for the whole texture. Call it after changing a
# Sprite2D's region, which sends no signal.
func show_frame(rect: Rect2i) -> void:
	if uses("frame"):
		set_instance_shader_parameter("frame", Vector4i(rect.position.x, rect.position.y, rect.size.x, rect.size.y))

func show_shown_frame() -> void:
	show_frame(shown_frame())

func shown_frame() -> Rect2i:
	var node: Node2D = self
	if node is AnimatedSprite2D:
		var animated := node as AnimatedSprite2D
		var frames := animated.sprite_frames
		if frames == null or not frames.has_animation(animated.animation) \
				or animated.frame >= frames.get_frame_count(animated.animation):
			return Rect2i()
		return region_of(frames.get_frame_texture(animated.animation, animated.frame), Rect2i())
	var sprite := node as Sprite2D
	if sprite == null or sprite.texture == null:
		return Rect2i()
	var whole := Rect2i(sprite.region_rect) if sprite.region_enabled \
			else Rect2i(Vector2i.ZERO, Vector2i(sprite.texture.get_size()))
	if sprite.hframes > 1 or sprite.vframes > 1:
		var size := whole.size / Vector2i(sprite.hframes, sprite.vframes)
		whole = Rect2i(whole.position + size * sprite.frame_coords, size)
	elif not sprite.region_enabled:
		whole = Rect2i()
	return region_of(sprite.texture, whole)

# An AtlasTexture is drawn from its atlas, which is what the shader reads:
# the frame is its region there.
static func region_of(texture: Texture2D, within: Rect2i) -> Rect2i:
	if not texture is AtlasTexture:
		return within
	var region := Rect2i((texture as AtlasTexture).region)
	if within.size == Vector2i.ZERO:
		return region
	return Rect2i(region.position + within.position, within.size)

# Whether the shader declares the instance parameter: one that has no use for
# tick (Stone) does not. Godot would take the value and drop it; sending only
# what a shader declares keeps the node's parameters those of its shader.
var _declared_by: Shader = null
var _declared := {}

func uses(parameter: String) -> bool:
	var shader: Shader = (material as ShaderMaterial).shader if material is ShaderMaterial else null
	if shader != _declared_by:
		_declared_by = shader
		_declared = {}
		if shader != null:
			for line in shader.code.split("\n"):
				if line.begins_with("instance uniform "):
					_declared[line.trim_suffix(";").get_slice(" ", 3)] = true
	return _declared.has(parameter)
