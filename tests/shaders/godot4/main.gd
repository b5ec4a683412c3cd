# For each job, two sprites a tick apart on one material, at the window's top
# left and as far right of it as the widest job (the list's "apart"), through
# the example's spell_sprite.gd; each pair of ticks read back and handed to
# the page as RGBA rows, top first.
# A sheet's frame is shown by an AnimatedSprite2D of the sheet's columns and
# by a Sprite2D of hframes, so that both ways of showing a frame are drawn.
extends Node2D

var apart := 0

func _ready() -> void:
	var list: Dictionary = JSON.parse_string(FileAccess.get_file_as_string("res://jobs.json"))
	apart = int(list.apart)
	var jobs: Array = list.jobs
	for i in jobs.size():
		await draw(i, jobs[i])
	JavaScriptBridge.eval("window.godotFinished()")

func draw(index: int, job: Dictionary) -> void:
	var image := Image.new()
	image.load_png_from_buffer(FileAccess.get_file_as_bytes(job.sprite))
	var texture := ImageTexture.create_from_image(image)
	var shader := Shader.new()
	shader.code = FileAccess.get_file_as_string(job.shader)
	var material := ShaderMaterial.new()
	material.shader = shader
	var sprites := []
	for i in 2:
		var sprite = frame_sprite(texture, job.frame, i == 0) if job.frame else Sprite2D.new()
		if not job.frame:
			sprite.texture = texture
		sprite.centered = false
		sprite.position = Vector2(i * apart, 0)
		sprite.texture_filter = CanvasItem.TEXTURE_FILTER_NEAREST
		sprite.material = material
		sprite.set_script(load("res://spell_sprite.gd"))
		add_child(sprite)
		sprite.set_process(false) # the test sets each tick
		sprites.append(sprite)
	var width := int(job.width)
	var height := int(job.height)
	var ticks := int(job.ticks)
	var drawn := PackedByteArray()
	for tick in range(0, ticks, 2):
		sprites[0].show_tick(tick)
		sprites[1].show_tick(tick + 1)
		await RenderingServer.frame_post_draw
		var screen := get_viewport().get_texture().get_image()
		screen.convert(Image.FORMAT_RGBA8)
		for i in 2:
			if tick + i < ticks:
				drawn.append_array(screen.get_region(Rect2i(i * apart, 0, width, height)).get_data())
	JavaScriptBridge.eval("window.godotSay(%d, '%s')" % [index, Marshalls.raw_to_base64(drawn)])
	for sprite in sprites:
		sprite.queue_free()
	await get_tree().process_frame

# The sheet's frame, by an animation of its columns or by a sprite's hframes.
func frame_sprite(sheet: Texture2D, frame: Array, animated: bool):
	var w := int(frame[2])
	var h := int(frame[3])
	var columns := sheet.get_width() / w
	var column := int(frame[0]) / w
	if animated:
		var frames := SpriteFrames.new()
		for c in columns:
			var atlas := AtlasTexture.new()
			atlas.atlas = sheet
			atlas.region = Rect2(c * w, int(frame[1]), w, h)
			frames.add_frame("default", atlas)
		var sprite := AnimatedSprite2D.new()
		sprite.sprite_frames = frames
		sprite.frame = column
		return sprite
	var sprite := Sprite2D.new()
	sprite.texture = sheet
	sprite.hframes = columns
	sprite.frame = column
	return sprite
